#pragma once
// A small retained 3D scene drawn with OpenGL 3.3 core: a tree of nodes,
// each with a transform, a shape (sphere or indexed mesh), a material, an
// opacity, visibility, depth-write, two-sidedness and hit-testing, and an
// optional render hook that emits lines in the node's local frame.
//
// Node transform: T(position) * Ry * Rx * Rz (degrees, right-handed) *
// S(scale), relative to the parent. A sphere has radius 0.5 (unit
// diameter); its texture coordinates follow the globe's convention: u = 0
// at longitude -180 (shifted by Material::uOffset), v = 0 at the north
// pole (-Y).
//
// All calls that touch GL run inside the owning widget's current context.

#include <QColor>
#include <QFuture>
#include <QImage>
#include <QMatrix4x4>
#include <QString>
#include <QVector3D>

#include <array>
#include <cstdint>
#include <functional>

#include "globe/blockcompress.h"
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QOpenGLExtraFunctions;
class QOpenGLShaderProgram;

namespace velmora::scene {

enum class MaterialKind {
    Color,        // flat colour
    LitColor,     // colour lit by the point light
    LitTexture,   // texture lit by the point light (ambient + diffuse)
    Texture,      // texture as it is
    NightLights,  // texture added on the side turned away from the light
    Invisible,    // not drawn (click spheres)
    Backdrop,     // texture over the black clear colour, drawn without blending
                  // (the same picture as Texture there, for less work per pixel)
};

struct Material {
    MaterialKind kind = MaterialKind::Color;
    QColor diffuse = Qt::white;
    QColor ambient = QColor(0x30, 0x30, 0x30);
    float uOffset = 0;  // added to u: shifts the texture in longitude
    QImage image;       // texture source (kept until uploaded)
    bool imageDirty = false;
    unsigned tex = 0;   // GL texture name once uploaded
    // Where the texture comes from when it can be read again (a file or a
    // resource). With a source the image is decoded when the node is first
    // drawn and let go once it is on the GPU; a lost context reads it again.
    std::function<QImage()> source;
    void setImage(const QImage& img) {
        image = img;
        source = nullptr;
        imageDirty = true;
    }
    void setSource(std::function<QImage()> read) {
        image = QImage();
        source = std::move(read);
        imageDirty = true;
    }
    bool hasTexture() const { return !image.isNull() || source || tex; }
};

// One line in the local frame of the node that drew it.
struct SceneLine {
    QVector3D from, to;
    QColor color;
    float opacity = 1;
};
using LineList = std::vector<SceneLine>;

class SceneNode {
public:
    enum class Shape { None, Sphere, Mesh };

    SceneNode(const QString& name, SceneNode* parent) : name(name), parent(parent) {}
    SceneNode* addChild(const QString& childName);
    SceneNode* find(const QString& nodeName);

    QString name;
    SceneNode* parent = nullptr;
    std::vector<std::unique_ptr<SceneNode>> children;

    QVector3D position;
    QVector3D rotation;  // degrees about X, Y, Z
    QVector3D scale{1, 1, 1};
    bool visible = true;
    bool depthWrite = true;
    bool twoSided = false;
    bool hitTest = false;
    bool occludesPick = false;  // not picked itself, but hides what lies behind
    float opacity = 1;   // multiplied down the tree
    int layer = 0;       // lower layers are drawn first (background spheres)

    Shape shape = Shape::None;
    int slices = 48, stacks = 36;  // sphere subdivisions
    Material material;

    // Replaces the mesh data; the GPU buffers follow at the next frame, in
    // one piece, so a frame never sees a half-filled buffer.
    void setMesh(std::vector<float> xyz, std::vector<std::uint16_t> indices);
    const std::vector<float>& meshVertices() const { return meshVertices_; }
    const std::vector<std::uint16_t>& meshIndices() const { return meshIndices_; }

    // Called every frame before the node is drawn; lines go into `lines`
    // in this node's local frame.
    std::function<void(SceneNode&, LineList& lines)> onRender;

    QMatrix4x4 localMatrix() const;
    QMatrix4x4 worldMatrix() const;
    QVector3D worldPosition() const { return worldMatrix().map(QVector3D()); }
    // Visible itself and every ancestor visible.
    bool effectivelyVisible() const;

    // GL state (owned by the Scene's renderer).
    std::vector<float> meshVertices_;
    std::vector<std::uint16_t> meshIndices_;
    bool meshDirty_ = false;
    unsigned vao_ = 0, vbo_ = 0, ibo_ = 0;
    int meshIndexCount_ = 0;
};

// A perspective camera given by eye, target and up (world frame).
struct Camera {
    QVector3D eye{0, 0, -20};
    QVector3D target;
    QVector3D up{0, -1, 0};
    float fovY = 60;  // degrees
    float nearPlane = 0.05f, farPlane = 3000;
    QMatrix4x4 view() const;
    QMatrix4x4 projection(float aspect) const;
};

class Scene {
public:
    Scene();
    ~Scene();

    SceneNode& root() { return *root_; }
    SceneNode* find(const QString& name) { return root_->find(name); }

    // Point light in world coordinates.
    QVector3D lightPosition{-82, 0, 0};
    QColor background = Qt::black;

    // GL side: call initialize() once in initializeGL, render() in paintGL,
    // release() before the context goes away.
    bool initialize(QOpenGLExtraFunctions* gl);
    void render(const Camera& cam, int widthPx, int heightPx);
    // The same frame drawn in horizontal bands of `bandHeight` rows, bottom
    // band first, into a framebuffer of widthPx x bandHeight: after each
    // band `bandDone(firstRow, rows)` takes it (rows counted from the
    // bottom, as the GL counts them). The pixels are those of one whole
    // frame; a multisampled target the size of a band is all it needs.
    void render(const Camera& cam, int widthPx, int heightPx, int bandHeight,
                const std::function<void(int firstRow, int rows)>& bandDone);
    void release();
    bool initialized() const { return gl_ != nullptr; }
    // Textures are block-compressed off the GL thread: a texture is drawn
    // from its plain copy until its blocks are ready, and the next render()
    // puts them on the GPU in its place. Pending: some are still to come;
    // ready: some are there for the next render.
    bool compressionPending() const { return !pending_.empty(); }
    bool compressionReady() const;
    // Waits for every pending compression (a picture drawn once, off screen).
    void waitForCompression();

    // World point -> pixel (origin top-left) for the last rendered size;
    // nothing when the point is behind the camera.
    std::optional<QPointF> project(const Camera& cam, int widthPx, int heightPx,
                                   const QVector3D& world) const;
    // The nearest visible hit-testable sphere under pixel (x, y).
    SceneNode* pick(const Camera& cam, int widthPx, int heightPx, double x, double y);

    // Lines drawn in the last frame (for inspection), per node name.
    const std::map<QString, LineList>& lastLines() const { return lastLines_; }

private:
    struct PendingBlocks {
        Material* material;
        unsigned tex;
        QFuture<std::vector<Bc1Level>> levels;
    };
    std::vector<PendingBlocks> pending_;
    // Puts the finished block copies on the GPU (their plain copies go).
    void applyFinishedBlocks();

    struct SphereBuffers {
        unsigned vao = 0, vbo = 0, ibo = 0;
        int indexCount = 0;
    };
    struct Item {
        SceneNode* node;
        QMatrix4x4 world;
        float depth;
        float opacity;
    };
    void collect(SceneNode& n, const QMatrix4x4& parentWorld, float parentOpacity, std::vector<Item>& out);
    const SphereBuffers& sphereBuffers(int slices, int stacks);
    void uploadMesh(SceneNode& n);
    void uploadTexture(Material& m);
    void drawItem(const Item& it, const QMatrix4x4& viewProj);
    void drawLines(const QMatrix4x4& mvp, const LineList& lines);
    void releaseNode(SceneNode& n);

    std::unique_ptr<SceneNode> root_;
    QOpenGLExtraFunctions* gl_ = nullptr;
    bool blockCompression_ = false;  // the driver stores S3TC blocks
    QOpenGLShaderProgram* lineProgram_ = nullptr;
    std::map<std::pair<int, int>, SphereBuffers> spheres_;
    unsigned lineVao_ = 0, lineVbo_ = 0;
    std::map<QString, LineList> lastLines_;

    // The node programs: one per material kind (0..5) and texture use,
    // built on first use, with their uniform locations.
    struct Uniforms {
        int model = -1, viewProj = -1, normalMat = -1, diffuse = -1, ambient = -1, offset = -1, opacity = -1,
            light = -1, tex = -1;
    };
    struct Variant {
        QOpenGLShaderProgram* program = nullptr;
        Uniforms u;
        bool failed = false;
        unsigned frame = 0;  // the frame whose per-frame uniforms it holds
    };
    Variant* variant(int kind, bool hasTex);
    Variant* bindVariant(int kind, bool hasTex);
    std::array<Variant, 12> variants_;
    Variant* current_ = nullptr;
    unsigned frame_ = 0;
    QMatrix4x4 frameViewProj_;
    // GL state as last set within a frame, so that unchanged state is not
    // sent again for every node.
    struct DrawState {
        int depthMask = -1, cull = -1, additive = -1, blend = -1;
        unsigned tex = ~0u;
    } state_;
    std::vector<float> lineBuf_;  // reused for every line set
};

}  // namespace velmora::scene
