// The widgets the Qt run time builds the main window from where Qt has no
// ready one: the skinned frameless window with its title band, its caption
// buttons, the white drop-down list, the picture box and the status bar with
// fixed parts. Window thread
// only, like every widget.
#pragma once

#include <functional>
#include <vector>

#include <QAbstractButton>
#include <QComboBox>
#include <QImage>
#include <QPixmap>
#include <QPoint>
#include <QString>
#include <QWidget>

namespace vw {

// The skin's pictures; a null logo draws no logo.
struct SkinPictures {
    QImage logo;
    QImage minimise[3];  // normal, pointed at, pressed
    QImage close[3];
};

// A 30 x 30 caption button showing one of three pictures by its state.
class CaptionButton : public QAbstractButton {
    Q_OBJECT
public:
    CaptionButton(const QImage (&states)[3], QWidget* parent);
    QSize sizeHint() const override { return {30, 30}; }

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override { update(); }
    void leaveEvent(QEvent*) override { update(); }

private:
    QPixmap normal_, hover_, pressed_;
};

// A drop-down list whose closed field is white with black text, like an edit
// box beside its arrow, where styles draw a list that cannot be typed into as
// a shaded button.
class DropDownList : public QComboBox {
    Q_OBJECT
public:
    explicit DropDownList(QWidget* parent);

protected:
    void paintEvent(QPaintEvent*) override;
};

// The main window. With a skin it has no system frame: it paints its own
// title band above y = kTitleBandHeight with the logo, the title and the
// minimise and close buttons, and moves when the band is dragged. Esc closes
// it from whichever control has the focus, as no control claims that key.
class SkinWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTitleBandHeight = 42;

    SkinWindow();
    // Turns the skin on; without it the system frames the window.
    void ApplySkin(const SkinPictures& pictures);
    // Runs once per accepted close, whatever closed the window.
    void SetClosedHandler(std::function<void()> handler) { closed_ = std::move(handler); }

protected:
    void paintEvent(QPaintEvent*) override;
    void closeEvent(QCloseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    bool skinned_ = false;
    QPixmap logo_;
    std::function<void()> closed_;
    bool dragging_ = false;
    QPoint dragOffset_;
};

// Shows a picture stretched to fill the box; a left-button press is reported.
class PictureBox : public QWidget {
    Q_OBJECT
public:
    explicit PictureBox(QWidget* parent) : QWidget(parent) {}
    void SetPicture(const QImage& image);

signals:
    void leftButtonPressed(QPoint position, Qt::KeyboardModifiers modifiers);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;

private:
    QPixmap picture_;
};

// A status bar of fixed parts placed at its own place. Each part's right edge
// is the sum of the widths up to it; text is cut at the part's edges.
class PartedStatusBar : public QWidget {
    Q_OBJECT
public:
    explicit PartedStatusBar(QWidget* parent) : QWidget(parent) {}
    void AddPart(int width, const QString& text);
    void SetPartText(int part, const QString& text);
    int PartCount() const { return static_cast<int>(parts_.size()); }
    QString PartText(int part) const;
    // The part's area within the bar, cut at the bar's right end.
    QRect PartRect(int part) const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    struct Part {
        int width;
        QString text;
    };
    std::vector<Part> parts_;
};

}  // namespace vw
