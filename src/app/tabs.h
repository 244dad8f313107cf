#pragma once
// The six tabs of the main window. Each tab owns its controls; the main
// window composes them and owns the shared state.

#include <QIcon>
#include <QImage>
#include <QWidget>
#include <vector>

#include "app/viewtab.h"
#include "net/hostconfig.h"

class QCheckBox;
class QHBoxLayout;
class QComboBox;
class QSpinBox;
class QToolButton;
class QVBoxLayout;
class QTextBrowser;
class QDateEdit;
class QLabel;
class QStackedWidget;
class QTimeEdit;

namespace velmora {

// A dark view with a caption, standing in for a view still to be built.
class PlaceholderView : public QWidget {
public:
    PlaceholderView(const QString& caption, QWidget* parent = nullptr);

protected:
    void paintEvent(class QPaintEvent*) override;

private:
    QString caption_;
};

class AlertBanner;
class GlobeView;
class OvalIconView;
class SkyView;

class GlobeTab : public ViewTab {
    Q_OBJECT
public:
    explicit GlobeTab(QWidget* parent = nullptr);
    ~GlobeTab() override;
    QToolButton* alertButton() const { return alert_; }
    AlertBanner* banner() const { return banner_; }
    // The globe; shown as the tab's view only where OpenGL is available,
    // otherwise kept off screen (its state still follows the application).
    GlobeView* globeView() const { return globeView_; }
    // Turns the snapshot cycle on and off ("." off, "..." on).
    QToolButton* snapshotButton() const { return snapshot_; }
    // The oval icon (Image10 with Text9 and Text7), top left of the view.
    OvalIconView* ovalIcon() const { return ovalIcon_; }
    // The globe's own round buttons: home, info, zoom in, zoom out, stars.
    std::vector<QWidget*> globeButtons() const;
    // The globe's info button (Image2), which opens the page of what it shows.
    QWidget* globeInfoButton() const;
    // Every button drawn over the view (the globe's, the alert and the
    // snapshot button); a snapshot hides them.
    std::vector<QWidget*> overlayButtons() const;

protected:
    void collectOverlays(std::vector<ViewOverlay>& out) override;
    QWidget* statusButton() const override;

private:
    QToolButton* alert_ = nullptr;
    AlertBanner* banner_ = nullptr;
    GlobeView* globeView_ = nullptr;
    QToolButton* snapshot_ = nullptr;
    OvalIconView* ovalIcon_ = nullptr;
};

class SkyTab : public ViewTab {
    Q_OBJECT
public:
    explicit SkyTab(QWidget* parent = nullptr);
    // The all-sky camera button at the left end of the status line.
    QToolButton* cameraButton() const { return camera_; }
    // The all-sky picture with its compass, menu and boxes.
    // The view shown, which a caller may have replaced with setView().
    SkyView* skyView() const;
    // The info button of the sky menu (Image22): opens the article of the
    // picked object.
    QToolButton* infoButton() const;
    // The buttons of the sky menu a snapshot hides (info, lines, home,
    // zoom, reset; the aurora overlay switch stays).
    std::vector<QWidget*> overlayButtons() const;

protected:
    void collectOverlays(std::vector<ViewOverlay>& out) override;
    QWidget* statusButton() const override;
    bool wantsFreeSquare() const override { return true; }
    void freeSquarePlaced(const QRect& r) override;

private:
    QToolButton* camera_ = nullptr;
};

class SunView;

class SunTab : public QWidget {
    Q_OBJECT
public:
    explicit SunTab(QWidget* parent = nullptr);
    SunView* view() const { return view_; }

private:
    SunView* view_;
};

// Shows one picture scaled to fit, keeping its aspect; reports clicks in
// the picture's own pixels. A picture drawn at the view's size and pixel
// ratio (see resized) is shown pixel for pixel.
class PictureView : public QWidget {
    Q_OBJECT
public:
    explicit PictureView(const char* objectName, QWidget* parent = nullptr);
    // `content`: the part of the picture, in its logical pixels
    // (QImage::deviceIndependentSize), that pictureRect and clicks refer
    // to; empty for the whole picture.
    void setPicture(const QImage& img, const QRectF& content = {});
    const QImage& picture() const { return picture_; }
    // Where the picture's content is drawn inside the widget.
    QRectF pictureRect() const;
    // The screen's pixel ratio of the view (devicePixelRatioF).
    double pixelRatio() const { return devicePixelRatioF(); }

signals:
    // (x, y) relative to the drawn content, and its drawn size.
    void pressed(double x, double y, double width, double height);
    // The view's size changed (or it was shown): its owner draws the
    // picture again for `size` logical pixels at `pixelRatio`.
    void resized(QSize size, double pixelRatio);

protected:
    void paintEvent(class QPaintEvent*) override;
    void mousePressEvent(class QMouseEvent* e) override;
    void resizeEvent(class QResizeEvent* e) override;
    void showEvent(class QShowEvent* e) override;

private:
    // Where the whole picture is drawn inside the widget.
    QRectF drawnRect() const;
    QImage picture_;
    QRectF content_;
};

class ForecastTab : public QWidget {
    Q_OBJECT
public:
    explicit ForecastTab(QWidget* parent = nullptr);
    PictureView* plot() const { return plot_; }
    QToolButton* webButton() const { return web_; }
    // The answer for the station across the top ("ForecastHeadline").
    QLabel* headline() const { return headline_; }
    QLabel* headlineDetail() const { return detail_; }
    // The hour-by-hour chance at the station ("ImageTonight").
    PictureView* tonightStrip() const { return tonight_; }
    static constexpr int kTonightStripMinHeight = 224;  // three rows and the legend, unscaled
    // A panel of another part of the application beside the Kp plot. The
    // plot and the panels take the upper three fifths of the tab (beside
    // one panel of stretch 1 the plot has three fifths of the width), the
    // strip the rest.
    void addPanel(QWidget* panel, int stretch = 1);

private:
    QHBoxLayout* row_;
    QLabel* headline_;
    QLabel* detail_;
    PictureView* plot_;
    PictureView* tonight_;
    QToolButton* web_;
};

// The help document in an embedded viewer, with a footer linking to the
// demonstration video.
class InfoTab : public QWidget {
    Q_OBJECT
public:
    explicit InfoTab(QWidget* parent = nullptr);
    QTextBrowser* browser() const { return browser_; }  // WebBrowser1
    QLabel* loadingLabel() const { return loading_; }           // Label56
    QWidget* footer() const { return footer_; }                 // WebInfo
    QLabel* footerText() const { return footerText_; }          // Text14
    QToolButton* videoButton() const { return video_; }         // Image61

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void fitHelp();
    QTextBrowser* browser_;
    QLabel* loading_;
    QWidget* footer_;
    QLabel* footerText_;
    QToolButton* video_;
};

// Settings: two pages in an inner stack without visible tabs, "Settings"
// (station, specific time, options) and "Advanced".
class SettingsTab : public QWidget {
    Q_OBJECT
public:
    explicit SettingsTab(QWidget* parent = nullptr);

    QStackedWidget* pages() const { return pages_; }
    QLabel* settingsMessage() const { return label11_; }
    QLabel* advancedMessage() const { return label16_; }
    QCheckBox* dateCheck() const { return dateCheck_; }
    QToolButton* downloadButton() const { return download_; }
    // "SourcesChoice": the public services or the data server. Bound to
    // the host configuration: a change is saved to `hostFile` at once and
    // announced with sourcesChanged().
    QComboBox* sourcesChoice() const { return sources_; }
    void BindSources(HostConfig& hosts, const QString& hostFile);
    QComboBox* ovalModel() const { return comboOvals_; }   // ComboBoxOvals
    QComboBox* magEpoch() const { return magEpoch_; }      // MagEpoch
    QCheckBox* showPaxton() const { return showPaxton_; }        // "Zhang Paxton (2008)"
    // The public nowcast on the same sphere; exclusive with showPaxton.
    QCheckBox* showNowcast() const { return showNowcast_; }      // "ShowNowcast"
    // Notification threshold of the tonight chance, 0 = off ("TonightThreshold").
    QSpinBox* tonightThreshold() const { return tonightThreshold_; }
    QComboBox* asterismChooser() const { return asterism_; }     // ComboBoxAsterism
    QLabel* asterismInfo() const { return asterismInfo_; }       // figure "Name / English name"
    QComboBox* rocketChooser() const { return comboRockets_; }   // ComboBoxRockets
    QCheckBox* checkRockets() const { return checkRockets_; }    // "Rocket"
    // Places the station editor at the top of the "Settings" page.
    void setStationEditor(QWidget* editor);
    // The scrolling column of groups of the "Advanced" page (Aurora, Sky,
    // Rockets, and the groups the window adds).
    QVBoxLayout* advancedGroups() const { return advancedGroups_; }
    QDateEdit* dateEdit() const { return dateEdit_; }
    // The time lines of the globe and sky also show the local time.
    QCheckBox* localTimeCheck() const { return localTime_; }
    QTimeEdit* timeEdit() const { return timeEdit_; }

    void ShowFirstPage();
    // The tab's icon: a small gear, drawn so the tab needs no image file.
    static QIcon Icon();
    // A message of five ticks on the first page ("Settings saved (#20)").
    void ShowMessage(const QString& text);
    // A message of five ticks on the "Advanced" page.
    void ShowAdvancedMessage(const QString& text);
    // A standing text (the forecast status) while no message is live.
    void ShowStandingText(const QString& text);
    // Counts the messages' ticks; each goes after five.
    void ExpireMessages();
    void ListBoxItem16Click();  // "Advanced" row
    void Image32Click();        // back arrow

signals:
    void chosenTimeEdited();           // date or time editor changed
    void dateCheckChanged(bool checked);
    void sourcesChanged();

private:
    QStackedWidget* pages_;
    QComboBox* asterism_ = nullptr;
    QLabel* asterismInfo_ = nullptr;
    QLabel* label11_;
    QLabel* label16_;
    QCheckBox* dateCheck_;
    QCheckBox* localTime_;
    QDateEdit* dateEdit_;
    QTimeEdit* timeEdit_;
    QToolButton* download_;
    QComboBox* sources_;
    QComboBox* comboOvals_;
    QComboBox* magEpoch_;
    QCheckBox* showPaxton_;
    QCheckBox* showNowcast_;
    QSpinBox* tonightThreshold_;
    QComboBox* comboRockets_;
    QCheckBox* checkRockets_;
    QVBoxLayout* page1Layout_;
    QVBoxLayout* advancedGroups_;
};

}  // namespace velmora
