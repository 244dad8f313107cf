/*
 * Draws a tree of nodes (spheres, triangle meshes and the lines their hooks hand back) with
 * OpenGL, and maps between world and window positions. A render swaps in finished compressed
 * textures, runs the hooks, flattens the tree into items with world matrices and opacities, then
 * draws opaque items, lines and sorted blended items, band by band. Buffers, textures and programs
 * are made when a draw first needs them; state_ and current_ remember what GL has bound, so code
 * that changes GL behind them must update them. initialize comes first and release last, both with
 * the context current. project and pick make no GL calls.
 */
#include "globe/scene.h"

#include <QOpenGLContext>
#include <QtConcurrent>

#include "globe/blockcompress.h"

#include <QOpenGLExtraFunctions>
#include <QOpenGLShaderProgram>

#include <algorithm>
#include <cmath>
#include <limits>

namespace velmora::scene {

namespace {

// Locations 0, 1 and 2 match the arrays set up in sphereBuffers; a mesh has an array for location
// 0 alone. The normal is passed on without normalizing, as interpolation would shorten it again:
// the fragment shader normalizes it. The world position goes along so that the direction to the
// light is found per fragment.
const char* kVertexShader = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform mat3 uNormalMat;
out vec3 vWorldPos;
out vec3 vNormal;
out vec2 vUv;
void main() {
    vec4 w = uModel * vec4(aPos, 1.0);
    vWorldPos = w.xyz;
    vNormal = uNormalMat * aNormal;
    vUv = aUv;
    gl_Position = uViewProj * w;
}
)";

// One program per material kind and texture use: KIND and HAS_TEX are
// defined in front of this text. A software renderer runs every branch of
// a shader for every fragment, so the kinds must not share one body.
const char* kFragmentShader = R"(
in vec3 vWorldPos;
in vec3 vNormal;
in vec2 vUv;
uniform vec4 uDiffuse;
uniform vec4 uAmbient;
uniform sampler2D uTex;
uniform float uOffset;
uniform float uOpacity;
uniform vec3 uLight;
out vec4 frag;
void main() {
#if KIND == 4
    // Night lights read their texture only where it is night (below).
#elif HAS_TEX
    vec4 base = texture(uTex, vec2(vUv.x + uOffset, vUv.y));
#else
    vec4 base = uDiffuse;
#endif
#if KIND == 1 || KIND == 2 || KIND == 4
    vec3 n = normalize(vNormal);
    vec3 l = normalize(uLight - vWorldPos);
    float d = max(dot(n, l), 0.0);
#endif
#if KIND == 1                   // lit colour
    frag = vec4(uDiffuse.rgb * (uAmbient.rgb + vec3(d)), uDiffuse.a * uOpacity);
#elif KIND == 2                 // lit texture
    frag = vec4(base.rgb * (uAmbient.rgb + uDiffuse.rgb * d), base.a * uOpacity);
#elif KIND == 4                 // night lights, added on the dark side
    // Fades in across the terminator's twilight, not at a hard edge.
    float night = 1.0 - smoothstep(-0.30, 0.10, dot(n, l));
    // The day side adds nothing: its fragments stop before the texture
    // reads (a software renderer skips blocks with no fragment left).
    if (night <= 0.0) discard;
#if HAS_TEX
    vec4 base = texture(uTex, vec2(vUv.x + uOffset, vUv.y));
#else
    vec4 base = uDiffuse;
#endif
    // Only the bright lights: the dim land of the map stays dark. A
    // blurred level of the map around each light makes it a soft glow.
    float lum = max(base.r, max(base.g, base.b));
    vec4 wide = texture(uTex, vec2(vUv.x + uOffset, vUv.y), 2.5);
    float halo = max(wide.r, max(wide.g, wide.b));
    vec3 tint = mix(vec3(1.0, 0.92, 0.78), mix(uAmbient.rgb, uDiffuse.rgb, 0.6), 0.45);
    float light = 1.2 * smoothstep(0.04, 0.45, lum) + 0.7 * smoothstep(0.015, 0.25, halo);
    frag = vec4(tint * light * night * uOpacity, 1.0);
#elif KIND == 5                 // backdrop: the blend over black, done here
    frag = vec4(base.rgb * (base.a * uOpacity), 1.0);
#else                           // flat colour or plain texture
    frag = vec4(base.rgb, base.a * uOpacity);
#endif
}
)";

// Positions are in the space of the node whose hook made the lines. There is no opacity uniform,
// because drawLines has already multiplied it into each vertex's alpha.
const char* kLineVertexShader = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec4 aColor;
uniform mat4 uMvp;
out vec4 vColor;
void main() {
    vColor = aColor;
    gl_Position = uMvp * vec4(aPos, 1.0);
}
)";

const char* kLineFragmentShader = R"(#version 330 core
in vec4 vColor;
out vec4 frag;
void main() { frag = vColor; }
)";

// The largest of red, green and blue of every pixel, as an 8-bit image
// (rows padded to four bytes, as QImage keeps them).
QImage BrightestChannel(const QImage& src) {
    // Format_RGB32 gives one QRgb per pixel whatever the source format, so the cast below holds. A
    // pixel of (200, 180, 90) becomes 200.
    const QImage rgb = src.convertToFormat(QImage::Format_RGB32);
    QImage out(rgb.size(), QImage::Format_Grayscale8);
    for (int y = 0; y < rgb.height(); ++y) {
        const QRgb* in = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        uchar* o = out.scanLine(y);
        for (int x = 0; x < rgb.width(); ++x) o[x] = uchar(std::max({qRed(in[x]), qGreen(in[x]), qBlue(in[x])}));
    }
    return out;
}

// Whether every pixel of an RGBA8888 picture is opaque.
bool Opaque(const QImage& rgba) {
    // Stops at the first pixel whose fourth byte, the alpha, is below 255. A picture without rows
    // counts as opaque.
    for (int y = 0; y < rgba.height(); ++y) {
        const uchar* p = rgba.constScanLine(y);
        for (int x = 0; x < rgba.width(); ++x)
            if (p[x * 4 + 3] != 255) return false;
    }
    return true;
}

// GL_COMPRESSED_RGB_S3TC_DXT1_EXT (blocks made by EncodeBc1).
constexpr GLenum kCompressedRgbDxt1 = 0x83F0;

// These codes are the KIND values the fragment shader compares, and variant() also builds its
// index into variants_ from them. A new kind therefore needs a code, a place in that table and,
// unless the plain branch suits it, a shader branch. Invisible may share 0 because drawItem
// returns before asking for its code.
int KindCode(MaterialKind k) {
    switch (k) {
    case MaterialKind::Color: return 0;
    case MaterialKind::LitColor: return 1;
    case MaterialKind::LitTexture: return 2;
    case MaterialKind::Texture: return 3;
    case MaterialKind::NightLights: return 4;
    case MaterialKind::Backdrop: return 5;
    case MaterialKind::Invisible: return 0;
    }
    return 0;
}

// Splits the items of a render in two: true means drawn early in tree order with the depth test
// sorting things out, false means drawn late in sorted order. Both passes call this with the same
// opacity, so an item lands in exactly one of them.
bool OpaquePass(const SceneNode& n, float opacity) {
    if (opacity < 1.0f || !n.depthWrite) return false;
    switch (n.material.kind) {
    case MaterialKind::Color:
    case MaterialKind::LitColor:
    case MaterialKind::LitTexture: return true;
    default: return false;
    }
}

QVector4D ColorVec(const QColor& c) {
    return QVector4D(static_cast<float>(c.redF()), static_cast<float>(c.greenF()),
                     static_cast<float>(c.blueF()), static_cast<float>(c.alphaF()));
}

// Unit-diameter sphere with the globe's texture mapping: vertex (j, i) at
// latitude 90 - 180 j / stacks, longitude -180 + 360 i / slices, placed
// like GeoToScene (x = r cos(lat) cos(lon + 180), y = -r sin(lat),
// z = r cos(lat) sin(lon + 180)).
void SphereGeometry(int slices, int stacks, std::vector<float>& v, std::vector<std::uint32_t>& idx) {
    constexpr double kPi = 3.14159265358979323846;
    // Both loops include their end value. The column i = slices repeats the positions of i = 0 but
    // with u = 1, so the last quad does not run the texture backwards. With 4 slices and 2 stacks
    // this makes 5 * 3 = 15 vertices.
    for (int j = 0; j <= stacks; ++j) {
        const double lat = (90.0 - 180.0 * j / stacks) * kPi / 180.0;
        for (int i = 0; i <= slices; ++i) {
            // The two 180s cancel, so i = 0 lies on the positive x axis and a quarter of the
            // slices further lies on positive z.
            const double lon = (-180.0 + 360.0 * i / slices + 180.0) * kPi / 180.0;
            const double nx = std::cos(lat) * std::cos(lon), ny = -std::sin(lat),
                         nz = std::cos(lat) * std::sin(lon);
            // Eight floats a vertex: position at radius 0.5, unit normal, u, v. The stride in
            // sphereBuffers and the k * 8 below depend on this. Latitude 90 has v = 0 and, through
            // the minus in ny, y = -0.5.
            v.insert(v.end(), {float(0.5 * nx), float(0.5 * ny), float(0.5 * nz), float(nx), float(ny),
                               float(nz), float(double(i) / slices), float(double(j) / stacks)});
        }
    }
    const int row = slices + 1;
    for (int j = 0; j < stacks; ++j)
        for (int i = 0; i < slices; ++i) {
            // Corners of one quad: a and b on ring j, c and d below them on ring j + 1. With 4
            // slices a row is 5 long, so j = 1, i = 2 gives a = 7, b = 8, c = 12, d = 13.
            const std::uint32_t a = j * row + i, b = a + 1, c = a + row, d = c + 1;
            // Outward-facing counter-clockwise triangles (checked below).
            idx.insert(idx.end(), {a, c, b, b, c, d});
        }
    // Make the winding counter-clockwise seen from outside, whatever the
    // handedness of the mapping above: test one non-degenerate triangle.
    auto P = [&](std::uint32_t k) { return QVector3D(v[k * 8], v[k * 8 + 1], v[k * 8 + 2]); };
    // The same corner order as a, c, b above, for j = 1 and i = 0. Ring 0 would not do: its
    // vertices all lie on the pole and the triangle has no area. Ring 2 must exist, so stacks has
    // to be at least 2.
    const std::uint32_t t0 = row + 0, t1 = 2 * row + 0, t2 = row + 1;
    const QVector3D nrm = QVector3D::crossProduct(P(t1) - P(t0), P(t2) - P(t0));
    // The sphere is centred on the origin, so a corner's position points outward, and a negative
    // product means the triangles face inward. With 4 slices and 2 stacks the normal is (0.25,
    // 0.25, 0.25) and the product 0.125, so nothing is swapped. Back-face culling relies on the
    // result.
    if (QVector3D::dotProduct(nrm, P(t0)) < 0)
        for (std::size_t k = 0; k + 2 < idx.size(); k += 3) std::swap(idx[k + 1], idx[k + 2]);
}

}  // namespace

// The parent owns the new node. The returned pointer stays good when more children are added, as
// the vector moves only the unique_ptrs and not the nodes.
SceneNode* SceneNode::addChild(const QString& childName) {
    children.push_back(std::make_unique<SceneNode>(childName, this));
    return children.back().get();
}

// Searches depth first, this node before its children. Of several nodes with the same name the
// first in tree order is found.
SceneNode* SceneNode::find(const QString& nodeName) {
    if (name == nodeName) return this;
    for (auto& c : children)
        if (SceneNode* f = c->find(nodeName)) return f;
    return nullptr;
}

// Takes over both arrays and makes no GL call; drawItem uploads them at the next draw because of
// meshDirty_. xyz holds three floats a vertex, and the 16-bit indices reach at most 65536
// vertices.
void SceneNode::setMesh(std::vector<float> xyz, std::vector<std::uint16_t> indices) {
    meshVertices_ = std::move(xyz);
    meshIndices_ = std::move(indices);
    meshDirty_ = true;
    shape = Shape::Mesh;
}

// Applied to a point from the bottom up: scale, then the turns about z, x and y, then the move.
// Another order of these calls would place turned nodes differently.
QMatrix4x4 SceneNode::localMatrix() const {
    QMatrix4x4 m;
    m.translate(position);
    m.rotate(rotation.y(), 0, 1, 0);
    m.rotate(rotation.x(), 1, 0, 0);
    m.rotate(rotation.z(), 0, 0, 1);
    m.scale(scale);
    return m;
}

// Walks up to the root on every call and so reflects the nodes as they are now. collect carries
// the parent's matrix down instead, which saves repeating the walk for each node.
QMatrix4x4 SceneNode::worldMatrix() const {
    return parent ? parent->worldMatrix() * localMatrix() : localMatrix();
}

// One hidden ancestor is enough to hide a node, the same rule collect follows by skipping the
// whole subtree.
bool SceneNode::effectivelyVisible() const {
    for (const SceneNode* n = this; n; n = n->parent)
        if (!n->visible) return false;
    return true;
}

QMatrix4x4 Camera::view() const {
    QMatrix4x4 m;
    m.lookAt(eye, target, up);
    return m;
}

// perspective takes the vertical angle in degrees, so a wider window shows more at the sides while
// the height of the view stays the same.
QMatrix4x4 Camera::projection(float aspect) const {
    QMatrix4x4 m;
    m.perspective(fovY, aspect, nearPlane, farPlane);
    return m;
}

Scene::Scene() : root_(std::make_unique<SceneNode>("Viewport3D1", nullptr)) {}

// Makes no GL call. The GL objects and shader programs are freed by release, which has to run
// before this while the context is current.
Scene::~Scene() = default;

bool Scene::initialize(QOpenGLExtraFunctions* gl) {
    gl_ = gl;
    const QOpenGLContext* ctx = QOpenGLContext::currentContext();
    // Setting the environment variable turns compression off whatever its value, even an empty
    // one. Textures then stay in the plain form uploadTexture gives them.
    blockCompression_ = ctx && ctx->hasExtension("GL_EXT_texture_compression_s3tc") &&
                        !qEnvironmentVariableIsSet("VELMORA_NO_TEXTURE_COMPRESSION");
    lineProgram_ = new QOpenGLShaderProgram;
    // Stops at the first step that fails, and the result then also keeps the variant below from
    // being built. The vertex array and buffer are still created, and the caller learns of the
    // failure from the return value.
    bool ok = lineProgram_->addShaderFromSourceCode(QOpenGLShader::Vertex, kLineVertexShader) &&
              lineProgram_->addShaderFromSourceCode(QOpenGLShader::Fragment, kLineFragmentShader) &&
              lineProgram_->link();
    // The plain colour variant now, so that a driver without the shading
    // language fails here; the others on first use.
    ok = ok && variant(0, false) != nullptr;
    // Seven floats a vertex: position, then colour with alpha. The vertex array remembers the
    // buffer each attribute reads, so drawLines only has to refill lineVbo_.
    gl_->glGenVertexArrays(1, &lineVao_);
    gl_->glGenBuffers(1, &lineVbo_);
    gl_->glBindVertexArray(lineVao_);
    gl_->glBindBuffer(GL_ARRAY_BUFFER, lineVbo_);
    gl_->glEnableVertexAttribArray(0);
    gl_->glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 7 * sizeof(float), nullptr);
    gl_->glEnableVertexAttribArray(1);
    gl_->glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, 7 * sizeof(float),
                               reinterpret_cast<void*>(3 * sizeof(float)));
    gl_->glBindVertexArray(0);
    return ok;
}

// Frees the GL objects of a node and its subtree but keeps the data they came from. What can be
// rebuilt is marked dirty, so drawing after a new initialize uploads it again.
void Scene::releaseNode(SceneNode& n) {
    if (n.vao_) gl_->glDeleteVertexArrays(1, &n.vao_);
    if (n.vbo_) gl_->glDeleteBuffers(1, &n.vbo_);
    if (n.ibo_) gl_->glDeleteBuffers(1, &n.ibo_);
    if (n.material.tex) gl_->glDeleteTextures(1, &n.material.tex);
    // Zero means not created: uploadMesh and uploadTexture test for it before generating names.
    n.vao_ = n.vbo_ = n.ibo_ = 0;
    n.material.tex = 0;
    if (!n.material.image.isNull() || n.material.source) n.material.imageDirty = true;
    if (!n.meshVertices_.empty()) n.meshDirty_ = true;
    for (auto& c : n.children) releaseNode(*c);
}

void Scene::release() {
    // gl_ is cleared at the end, so a second call does nothing, and neither does a call without
    // initialize.
    if (!gl_) return;
    pending_.clear();  // their textures go; a worker still running is not waited for
    releaseNode(*root_);
    for (auto& [key, s] : spheres_) {
        gl_->glDeleteVertexArrays(1, &s.vao);
        gl_->glDeleteBuffers(1, &s.vbo);
        gl_->glDeleteBuffers(1, &s.ibo);
    }
    spheres_.clear();
    gl_->glDeleteVertexArrays(1, &lineVao_);
    gl_->glDeleteBuffers(1, &lineVbo_);
    // Resetting the whole entry also clears its failed mark, so programs are tried afresh after
    // another initialize.
    for (Variant& v : variants_) {
        delete v.program;
        v = Variant{};
    }
    current_ = nullptr;
    delete lineProgram_;
    lineProgram_ = nullptr;
    gl_ = nullptr;
}

Scene::Variant* Scene::variant(int kind, bool hasTex) {
    // Two slots a kind, without and with texture: kind 2 with a texture is slot 5.
    Variant& v = variants_[static_cast<std::size_t>(kind * 2 + (hasTex ? 1 : 0))];
    if (v.program) return &v;
    // A program that failed to build is remembered, or it would be compiled again for every item
    // of every frame.
    if (v.failed || !gl_) return nullptr;
    auto* p = new QOpenGLShaderProgram;
    // The version line must come first in a shader, so the defines follow it here and
    // kFragmentShader itself has no version line.
    const QByteArray head = QByteArray("#version 330 core\n#define KIND ") + QByteArray::number(kind) +
                            "\n#define HAS_TEX " + (hasTex ? "1" : "0") + "\n";
    if (!p->addShaderFromSourceCode(QOpenGLShader::Vertex, kVertexShader) ||
        !p->addShaderFromSourceCode(QOpenGLShader::Fragment, head + kFragmentShader) || !p->link()) {
        delete p;
        v.failed = true;
        return nullptr;
    }
    v.program = p;
    // Looked up once, since finding a uniform by name on each draw is slow. A uniform the variant
    // does not use gets -1, and setting that location has no effect, so drawItem can set the same
    // list for all kinds.
    v.u.model = p->uniformLocation("uModel");
    v.u.viewProj = p->uniformLocation("uViewProj");
    v.u.normalMat = p->uniformLocation("uNormalMat");
    v.u.diffuse = p->uniformLocation("uDiffuse");
    v.u.ambient = p->uniformLocation("uAmbient");
    v.u.offset = p->uniformLocation("uOffset");
    v.u.opacity = p->uniformLocation("uOpacity");
    v.u.light = p->uniformLocation("uLight");
    v.u.tex = p->uniformLocation("uTex");
    return &v;
}

// Returns null when the program could not be built, and drawItem then leaves the item out.
Scene::Variant* Scene::bindVariant(int kind, bool hasTex) {
    Variant* v = variant(kind, hasTex);
    if (!v) return nullptr;
    // Holds only while current_ tells the truth: code that binds another program has to clear it,
    // as drawLines does.
    if (current_ != v) {
        v->program->bind();
        current_ = v;
    }
    // frame_ goes up for each band and not for each picture, so every band gets its own view
    // matrix here.
    if (v->frame != frame_) {
        // Uniforms of the whole frame, once per program and frame.
        v->program->setUniformValue(v->u.tex, 0);
        v->program->setUniformValue(v->u.viewProj, frameViewProj_);
        v->program->setUniformValue(v->u.light, lightPosition);
        v->frame = frame_;
    }
    return v;
}

// Spheres with the same slices and stacks share one set of buffers, whatever their size or place:
// the model matrix makes the difference. The buffers live until release.
const Scene::SphereBuffers& Scene::sphereBuffers(int slices, int stacks) {
    auto key = std::make_pair(slices, stacks);
    auto it = spheres_.find(key);
    if (it != spheres_.end()) return it->second;
    std::vector<float> v;
    std::vector<std::uint32_t> idx;
    SphereGeometry(slices, stacks, v, idx);
    SphereBuffers s;
    gl_->glGenVertexArrays(1, &s.vao);
    gl_->glGenBuffers(1, &s.vbo);
    gl_->glGenBuffers(1, &s.ibo);
    gl_->glBindVertexArray(s.vao);
    gl_->glBindBuffer(GL_ARRAY_BUFFER, s.vbo);
    gl_->glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(v.size() * sizeof(float)), v.data(), GL_STATIC_DRAW);
    // The index buffer binding is stored in the bound vertex array, so it must be made after
    // binding s.vao and stay until that is unbound.
    gl_->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, s.ibo);
    gl_->glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(idx.size() * sizeof(std::uint32_t)), idx.data(),
                      GL_STATIC_DRAW);
    gl_->glEnableVertexAttribArray(0);
    gl_->glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 8 * sizeof(float), nullptr);
    gl_->glEnableVertexAttribArray(1);
    gl_->glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 8 * sizeof(float),
                               reinterpret_cast<void*>(3 * sizeof(float)));
    gl_->glEnableVertexAttribArray(2);
    gl_->glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 8 * sizeof(float),
                               reinterpret_cast<void*>(6 * sizeof(float)));
    gl_->glBindVertexArray(0);
    s.indexCount = static_cast<int>(idx.size());
    return spheres_.emplace(key, s).first->second;
}

// The first call creates the buffers and their layout; later calls only replace the contents, so a
// hook may change its mesh each frame.
void Scene::uploadMesh(SceneNode& n) {
    if (!n.vao_) {
        gl_->glGenVertexArrays(1, &n.vao_);
        gl_->glGenBuffers(1, &n.vbo_);
        gl_->glGenBuffers(1, &n.ibo_);
        gl_->glBindVertexArray(n.vao_);
        gl_->glBindBuffer(GL_ARRAY_BUFFER, n.vbo_);
        gl_->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, n.ibo_);
        gl_->glEnableVertexAttribArray(0);
        gl_->glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 3 * sizeof(float), nullptr);
        gl_->glBindVertexArray(0);
    }
    gl_->glBindVertexArray(n.vao_);
    // Binding the vertex array brought back the index buffer but not GL_ARRAY_BUFFER, which is no
    // part of it. Without this line the vertices would go into whatever buffer was bound last.
    gl_->glBindBuffer(GL_ARRAY_BUFFER, n.vbo_);
    gl_->glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(n.meshVertices_.size() * sizeof(float)),
                      n.meshVertices_.data(), GL_DYNAMIC_DRAW);
    gl_->glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(n.meshIndices_.size() * sizeof(std::uint16_t)),
                      n.meshIndices_.data(), GL_DYNAMIC_DRAW);
    gl_->glBindVertexArray(0);
    // Kept apart from the array size so that drawing uses the count really uploaded. Zero makes
    // drawItem skip the mesh.
    n.meshIndexCount_ = static_cast<int>(n.meshIndices_.size());
    n.meshDirty_ = false;
}

// Uploads the plain picture at once so that the material can be drawn now, and for some kinds
// starts a worker whose blocks applyFinishedBlocks later puts under the same texture name. The
// picture must not be null; drawItem checks that.
void Scene::uploadTexture(Material& m) {
    if (!m.tex) gl_->glGenTextures(1, &m.tex);
    // Night lights use only the brightest channel of each texel: one byte a
    // texel instead of four (the red channel of the texture; green and
    // blue read as 0, so the shader's largest channel is still that value).
    const bool oneChannel = m.kind == MaterialKind::NightLights;
    // Blocks cover four by four texels: 1024 x 512 fits, 1022 x 512 does not and stays plain.
    const bool blockSize = m.image.width() % 4 == 0 && m.image.height() % 4 == 0;
    // A backdrop (the star and figure maps) is kept block-compressed, an
    // eighth of the memory: sharp points and thin lines on black, where
    // four-by-four blocks of two colours lose nothing the eye finds. It is
    // drawn opaque, so its colour goes in premultiplied with an alpha of
    // one (the shader's multiply by it then changes nothing), the plain
    // copy drawn meanwhile alike.
    const bool backdropBlocks = blockCompression_ && m.kind == MaterialKind::Backdrop && blockSize;
    QImage img = oneChannel ? BrightestChannel(m.image)
                 : m.image.convertToFormat(backdropBlocks ? QImage::Format_RGBA8888_Premultiplied
                                                          : QImage::Format_RGBA8888);
    if (backdropBlocks)
        for (int y = 0; y < img.height(); ++y) {
            // scanLine detaches the picture first, so m.image keeps its own alpha even if both
            // shared pixels. A texel (200, 100, 50) with alpha 128 was premultiplied to about
            // (100, 50, 25) and now gets alpha 255.
            uchar* p = img.scanLine(y);
            for (int x = 0; x < img.width(); ++x) p[x * 4 + 3] = 255;
        }
    // The Earth's day map too, with its mipmaps: a photograph seen at about
    // a texel a pixel, where the blocks cost nothing visible. Only while it
    // is opaque (the blocks hold no alpha).
    const bool chainBlocks = blockCompression_ && m.kind == MaterialKind::LitTexture && img.width() >= 1024 &&
                             blockSize && Opaque(img);
    // Without a source the picture stays, being the only copy left to upload from after a release.
    if (m.source) m.image = QImage();  // only the converted copy is needed now
    gl_->glActiveTexture(GL_TEXTURE0);
    gl_->glBindTexture(GL_TEXTURE_2D, m.tex);
    // The binding was changed outside drawItem, so its record must follow, or the next item could
    // skip a bind it needs.
    state_.tex = m.tex;
    // Matches the row padding of QImage: a one-byte picture 10 texels wide has rows of 12 bytes.
    gl_->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    if (oneChannel)
        gl_->glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, img.width(), img.height(), 0, GL_RED, GL_UNSIGNED_BYTE,
                          img.constBits());
    else
        gl_->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, img.width(), img.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                          img.constBits());
    // A backdrop surrounds the camera and is always seen magnified (a few
    // pixels per texel at any field of view): no mipmaps to make or sample.
    const bool mipmaps = m.kind != MaterialKind::Backdrop;
    // The night lights need these levels too: their halo reads the texture with a bias of 2.5 to
    // get a blurred copy.
    if (mipmaps) gl_->glGenerateMipmap(GL_TEXTURE_2D);
    gl_->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    gl_->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // uOffset can push u past 1, so the texture wraps around sideways. Vertically it is clamped,
    // or the filter would mix one pole's row with the other's.
    gl_->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    gl_->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    m.imageDirty = false;
    // An earlier copy of this texture still being compressed is stale now.
    std::erase_if(pending_, [&m](const PendingBlocks& p) { return p.material == &m; });
    if (backdropBlocks || chainBlocks) {
        // The picture is shared read-only with the worker.
        pending_.push_back({&m, m.tex, QtConcurrent::run([img, chainBlocks] {
                                if (chainBlocks)
                                    return EncodeBc1Mipmaps(img.constBits(), img.width(), img.height(),
                                                            int(img.bytesPerLine()));
                                return std::vector<Bc1Level>{
                                    {img.width(), img.height(),
                                     EncodeBc1(img.constBits(), img.width(), img.height(), int(img.bytesPerLine()))}};
                            })});
    }
}

// Does not block, and is true as soon as one job is done; false when none is queued. The blocks
// are put to use by the next render.
bool Scene::compressionReady() const {
    return std::any_of(pending_.begin(), pending_.end(), [](const PendingBlocks& p) { return p.levels.isFinished(); });
}

// Blocks until the workers are done but uploads nothing: the entries stay queued for the next
// render.
void Scene::waitForCompression() {
    for (PendingBlocks& p : pending_) p.levels.waitForFinished();
}

void Scene::applyFinishedBlocks() {
    for (auto it = pending_.begin(); it != pending_.end();) {
        if (!it->levels.isFinished()) {
            ++it;
            continue;
        }
        const std::vector<Bc1Level> levels = it->levels.result();
        // Blocks made for a texture name the material no longer has are dropped, and an empty
        // result leaves the plain texture in use.
        if (it->material->tex == it->tex && !levels.empty() && !levels.front().blocks.empty()) {
            gl_->glActiveTexture(GL_TEXTURE0);
            gl_->glBindTexture(GL_TEXTURE_2D, it->tex);
            state_.tex = it->tex;
            // Filters and wrapping belong to the texture object and stay as uploadTexture set
            // them. A LitTexture is sampled through mipmaps, which must share one format, hence a
            // chain of levels for it; a backdrop has just level 0.
            for (size_t i = 0; i < levels.size(); ++i)
                gl_->glCompressedTexImage2D(GL_TEXTURE_2D, GLint(i), kCompressedRgbDxt1, levels[i].width,
                                            levels[i].height, 0, GLsizei(levels[i].blocks.size()),
                                            levels[i].blocks.data());
        }
        it = pending_.erase(it);
    }
}

// Appends the visible nodes to out, parents before children and siblings in order. Hooks run in
// this order, and the stable sort in render keeps it among equals.
void Scene::collect(SceneNode& n, const QMatrix4x4& parentWorld, float parentOpacity,
                    std::vector<Item>& out) {
    if (!n.visible) return;
    const QMatrix4x4 world = parentWorld * n.localMatrix();
    // Opacities multiply down the tree: a child at 0.5 under a parent at 0.5 is drawn at 0.25.
    const float opacity = parentOpacity * n.opacity;
    // The depth is left at 0 here; render fills it in, and pick has no use for it.
    out.push_back(Item{&n, world, 0, opacity});
    for (auto& c : n.children) collect(*c, world, opacity, out);
}

void Scene::drawItem(const Item& it, const QMatrix4x4& viewProj) {
    SceneNode& n = *it.node;
    if (n.shape == SceneNode::Shape::None || n.material.kind == MaterialKind::Invisible) return;
    Material& m = n.material;
    // Pictures are loaded at the first draw, so a material that is never seen costs no texture
    // memory.
    if (m.imageDirty) {
        if (m.image.isNull() && m.source) m.image = m.source();
        if (!m.image.isNull()) uploadTexture(m);
        m.imageDirty = false;  // an unreadable source is not tried again every frame
        if (m.source) m.image = QImage();  // read again from the source when needed
    }
    // The colour kinds ignore a texture they may have. A texture kind without one uses the variant
    // that takes uDiffuse instead.
    const bool hasTex = m.tex != 0 && m.kind != MaterialKind::Color && m.kind != MaterialKind::LitColor;

    (void)viewProj;  // set once per frame and program
    Variant* v = bindVariant(KindCode(m.kind), hasTex);
    if (!v) return;
    QOpenGLShaderProgram* program = v->program;
    program->setUniformValue(v->u.model, it.world);
    // The normal matrix is the inverse transpose, which keeps normals at right angles to the
    // surface under uneven scaling.
    program->setUniformValue(v->u.normalMat, it.world.normalMatrix());
    program->setUniformValue(v->u.diffuse, ColorVec(m.diffuse));
    program->setUniformValue(v->u.ambient, ColorVec(m.ambient));
    program->setUniformValue(v->u.offset, m.uOffset);
    program->setUniformValue(v->u.opacity, it.opacity);
    const unsigned tex = hasTex ? m.tex : 0;
    // From here on GL is called only where state_ differs from what the item needs, so neighbours
    // with equal settings cost no state changes.
    if (state_.tex != tex) {
        gl_->glBindTexture(GL_TEXTURE_2D, tex);
        state_.tex = tex;
    }

    const int depthMask = n.depthWrite ? 1 : 0;
    if (state_.depthMask != depthMask) {
        gl_->glDepthMask(depthMask ? GL_TRUE : GL_FALSE);
        state_.depthMask = depthMask;
    }
    const int cull = n.twoSided ? 0 : 1;
    if (state_.cull != cull) {
        if (cull)
            gl_->glEnable(GL_CULL_FACE);
        else
            gl_->glDisable(GL_CULL_FACE);
        state_.cull = cull;
    }
    // The backdrop's shader has already multiplied its colour by alpha and opacity, so the
    // framebuffer need not be read.
    const int blend = m.kind == MaterialKind::Backdrop ? 0 : 1;
    if (state_.blend != blend) {
        if (blend)
            gl_->glEnable(GL_BLEND);
        else
            gl_->glDisable(GL_BLEND);
        state_.blend = blend;
    }
    // Night lights are added to what is drawn below them. GL_ONE ignores the source alpha, which
    // is why their shader multiplies the opacity into the colour.
    const int additive = m.kind == MaterialKind::NightLights ? 1 : 0;
    if (state_.additive != additive) {
        if (additive)
            gl_->glBlendFunc(GL_ONE, GL_ONE);
        else
            gl_->glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        state_.additive = additive;
    }

    if (n.shape == SceneNode::Shape::Sphere) {
        const SphereBuffers& s = sphereBuffers(n.slices, n.stacks);
        gl_->glBindVertexArray(s.vao);
        gl_->glDrawElements(GL_TRIANGLES, s.indexCount, GL_UNSIGNED_INT, nullptr);
    } else {
        if (n.meshDirty_) uploadMesh(n);
        if (n.meshIndexCount_ == 0) return;
        gl_->glBindVertexArray(n.vao_);
        // With no arrays for normals and texture coordinates, GL takes these constant values. They
        // are context state, so they are set before each mesh and not assumed.
        gl_->glVertexAttrib3f(1, 0, 0, 0);
        gl_->glVertexAttrib2f(2, 0, 0);
        gl_->glDrawElements(GL_TRIANGLES, n.meshIndexCount_, GL_UNSIGNED_SHORT, nullptr);
    }
    gl_->glBindVertexArray(0);
}

// Packs the lines into one buffer and draws them in a single call. It does not touch the blend or
// depth settings; render sets those beforehand.
void Scene::drawLines(const QMatrix4x4& mvp, const LineList& lines) {
    if (lines.empty()) return;
    std::vector<float>& buf = lineBuf_;
    buf.clear();
    // Two ends of seven floats each: 3 lines take 42 floats and are drawn as 6 vertices. The
    // member buffer keeps its capacity between calls.
    buf.reserve(lines.size() * 14);
    for (const SceneLine& l : lines) {
        const float a = static_cast<float>(l.color.alphaF()) * l.opacity;
        for (const QVector3D& p : {l.from, l.to})
            buf.insert(buf.end(), {p.x(), p.y(), p.z(), float(l.color.redF()), float(l.color.greenF()),
                                   float(l.color.blueF()), a});
    }
    lineProgram_->bind();
    lineProgram_->setUniformValue("uMvp", mvp);
    gl_->glBindVertexArray(lineVao_);
    gl_->glBindBuffer(GL_ARRAY_BUFFER, lineVbo_);
    gl_->glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(buf.size() * sizeof(float)), buf.data(), GL_STREAM_DRAW);
    gl_->glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(lines.size() * 2));
    gl_->glBindVertexArray(0);
    current_ = nullptr;  // the next node binds its program again
}

// The whole picture as one band, with an empty callback that the banded version tests before
// calling.
void Scene::render(const Camera& cam, int widthPx, int heightPx) {
    render(cam, widthPx, heightPx, heightPx, {});
}

void Scene::render(const Camera& cam, int widthPx, int heightPx, int bandHeight,
                   const std::function<void(int firstRow, int rows)>& bandDone) {
    if (!gl_ || widthPx <= 0 || heightPx <= 0) return;
    applyFinishedBlocks();
    // A height of 0 becomes 1, or the band loop would never advance; one above the picture's
    // height gives a single band.
    bandHeight = std::clamp(bandHeight, 1, heightPx);
    const float aspect = float(widthPx) / float(heightPx);
    const QMatrix4x4 viewProj = cam.projection(aspect) * cam.view();

    // This first list serves only to find the hooks. Its matrices may be out of date once they
    // have run.
    std::vector<Item> items;
    collect(*root_, QMatrix4x4(), 1.0f, items);

    // Render hooks first: they may move or hide nodes for this frame.
    lastLines_.clear();
    std::vector<std::pair<Item, LineList>> lineSets;
    for (Item& it : items) {
        if (!it.node->onRender) continue;
        LineList lines;
        it.node->onRender(*it.node, lines);
        // Stored by name, so of two nodes with the same name the later one's lines remain. The
        // copy must come before the move on the next line.
        lastLines_[it.node->name] = lines;
        lineSets.emplace_back(it, std::move(lines));
    }
    // Collected again to pick up what the hooks moved, hid or faded. lineSets holds its own Item
    // copies, but their node pointers must still be valid, so a hook may not delete nodes.
    items.clear();
    collect(*root_, QMatrix4x4(), 1.0f, items);
    // Distance from the eye to the node's own origin, the centre in the case of a sphere.
    for (Item& it : items) it.depth = (it.world.map(QVector3D()) - cam.eye).length();
    std::vector<const Item*> blended;
    for (const Item& it : items)
        if (!OpaquePass(*it.node, it.opacity)) blended.push_back(&it);
    // Layers go first, then far before near, so that nearer surfaces blend over farther ones.
    // Distances 10 and 5 in layer 0 and 50 in layer 1 are drawn as 10, 5, 50.
    std::stable_sort(blended.begin(), blended.end(), [](const Item* a, const Item* b) {
        if (a->node->layer != b->node->layer) return a->node->layer < b->node->layer;
        return a->depth > b->depth;
    });

    for (int first = 0; first < heightPx; first += bandHeight) {
        // The last band may be shorter: 1000 rows in bands of 300 give 300, 300, 300 and 100.
        const int rows = std::min(bandHeight, heightPx - first);
        // The band's rows of the whole frame's clip space stretched over
        // the band's viewport: y' = (y - c w) / s, with s the band's share
        // of the height and c the middle of its rows in normalized device
        // coordinates. Window row y' of the band is row first + y' of the frame.
        const float s = float(rows) / float(heightPx);
        // For a height of 1000, first = 300 and rows = 300, s is 0.3 and c is -0.1. Row 300 lies
        // at y = -0.4 and maps to -1, row 600 at y = 0.2 maps to 1.
        const float c = -1.0f + float(2 * first + rows) / float(heightPx);
        QMatrix4x4 band;
        band.setRow(1, QVector4D(0, 1 / s, 0, -c / s));
        const QMatrix4x4 bandViewProj = band * viewProj;

        // Every band is drawn at row 0, so the target needs only bandHeight rows. GL counts rows
        // from the bottom, so the first band is the lowest part of the picture.
        gl_->glViewport(0, 0, widthPx, rows);
        gl_->glClearColor(float(background.redF()), float(background.greenF()), float(background.blueF()), 1);
        // glClear obeys the depth mask: with writing off, the depth of the previous band would
        // remain.
        gl_->glDepthMask(GL_TRUE);
        gl_->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        gl_->glEnable(GL_DEPTH_TEST);
        gl_->glDepthFunc(GL_LEQUAL);
        gl_->glEnable(GL_BLEND);
        gl_->glCullFace(GL_BACK);
        gl_->glFrontFace(GL_CCW);

        // A new number makes bindVariant hand each program this band's matrix before its first
        // use.
        ++frame_;
        frameViewProj_ = bandViewProj;
        current_ = nullptr;
        gl_->glActiveTexture(GL_TEXTURE0);
        gl_->glBindTexture(GL_TEXTURE_2D, 0);
        gl_->glDisable(GL_CULL_FACE);
        gl_->glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        // Must describe exactly the GL state set just above, or drawItem would skip changes it
        // takes for already made.
        state_ = DrawState{1, 0, 0, 1, 0};
        for (const Item& it : items)
            if (OpaquePass(*it.node, it.opacity)) drawItem(it, bandViewProj);

        // Lines write depth and blend normally, so both are set outright and recorded. Blending
        // itself is still on, as OpaquePass lets no Backdrop through.
        gl_->glDepthMask(GL_TRUE);
        gl_->glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        state_.depthMask = 1;
        state_.additive = 0;
        // Asks for the world matrix now, because the one in the stored Item dates from before the
        // hooks ran.
        for (auto& [it, lines] : lineSets) drawLines(bandViewProj * it.node->worldMatrix(), lines);
        for (const Item* it : blended) drawItem(*it, bandViewProj);

        // Leaves depth writing and normal blending on and culling off for whatever draws next in
        // this context.
        gl_->glDepthMask(GL_TRUE);
        gl_->glDisable(GL_CULL_FACE);
        gl_->glEnable(GL_BLEND);
        gl_->glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        if (current_) current_->program->release();
        current_ = nullptr;
        // The band's rows must be read in this call: the next band clears them and draws over the
        // same place.
        if (bandDone) bandDone(first, rows);
    }
    frameViewProj_ = viewProj;
}

std::optional<QPointF> Scene::project(const Camera& cam, int widthPx, int heightPx,
                                      const QVector3D& world) const {
    const float aspect = heightPx > 0 ? float(widthPx) / float(heightPx) : 1.0f;
    const QVector4D clip = cam.projection(aspect) * cam.view() * QVector4D(world, 1);
    // At or behind the eye the division would mirror the point or fail. A point in front but
    // outside the view does get a position, one beyond the window's edges.
    if (clip.w() <= 0) return std::nullopt;
    const double nx = clip.x() / clip.w(), ny = clip.y() / clip.w();
    // Flips y, as window rows run downward: in an 800 x 600 window nx = 0, ny = 0.5 gives (400,
    // 150).
    return QPointF((nx + 1) / 2 * widthPx, (1 - ny) / 2 * heightPx);
}

// Sends a ray through the window position and returns the nearest visible sphere with hitTest, or
// null. Meshes are ignored, and the hooks are not run, so nodes count where they stand now.
SceneNode* Scene::pick(const Camera& cam, int widthPx, int heightPx, double x, double y) {
    const float aspect = heightPx > 0 ? float(widthPx) / float(heightPx) : 1.0f;
    const QMatrix4x4 inv = (cam.projection(aspect) * cam.view()).inverted();
    const float nx = float(2 * x / widthPx - 1), ny = float(1 - 2 * y / heightPx);
    // The same window point on the near and the far plane; the ray starts on the near one, so
    // nothing closer to the eye is hit.
    const QVector3D p0 = inv.map(QVector3D(nx, ny, -1)), p1 = inv.map(QVector3D(nx, ny, 1));
    const QVector3D dir = (p1 - p0).normalized();

    std::vector<Item> items;
    collect(*root_, QMatrix4x4(), 1.0f, items);
    SceneNode* best = nullptr;
    float bestT = std::numeric_limits<float>::max();
    for (const Item& it : items) {
        // A node that only occludes competes by distance like the others but yields null when it
        // wins, which hides the spheres behind it.
        const bool hit = it.node->hitTest, blocks = it.node->occludesPick;
        if ((!hit && !blocks) || it.node->shape != SceneNode::Shape::Sphere) continue;
        const QVector3D c = it.world.map(QVector3D());
        // The first column is the node's x axis after scaling, and the sphere has diameter 1: a
        // scale of 4 gives radius 2. The other axes are not looked at, so the scale is taken to be
        // uniform.
        const float r = 0.5f * it.world.column(0).toVector3D().length();
        const QVector3D oc = p0 - c;
        const float b = QVector3D::dotProduct(oc, dir);
        // Solves t * t + 2 b t + (oc * oc - r * r) = 0 for the unit direction. A sphere of radius
        // 2 centred 10 ahead has b = -10, disc = 100 - 96 = 4 and is entered at t = 8.
        const float disc = b * b - (oc.lengthSquared() - r * r);
        if (disc < 0) continue;
        const float t = -b - std::sqrt(disc);
        // A negative first root means the ray starts inside or past the sphere, so the exit point
        // is tried. Started at the centre of radius 2 it gives -2, then 2; if that is negative
        // too, the sphere lies behind.
        const float tt = t >= 0 ? t : -b + std::sqrt(disc);
        if (tt >= 0 && tt < bestT) {
            bestT = tt;
            best = hit ? it.node : nullptr;
        }
    }
    return best;
}

}  // namespace velmora::scene
