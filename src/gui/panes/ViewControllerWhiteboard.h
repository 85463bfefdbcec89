#pragma once

#include "model/TaskColor.h"
#include "panes/PaneFile.h"
#include "panes/SavingPane.h"

#include <QImage>
#include <QPainterPath>
#include <QPointer>
#include <QWidget>
#include <memory>

class QLabel;
class QPushButton;

namespace Ui {
class ViewControllerWhiteboard;
}

namespace quenzo {

class ColorWell;

// The whiteboard pane: freehand strokes on a white board that is kept as one picture, the
// whiteboard file. Each finished stroke is flattened into the file at once and the file shown
// again; the board is saved also at the start of a share and when the pane goes. A file that is
// not a picture is kept beside before the first save replaces it. A save that fails on closing
// asks whether to close anyway. Once the whiteboard file has been destroyed the pane shows a
// blank board and writes nothing until the user draws again.
class ViewControllerWhiteboard : public SavingPane {
    Q_OBJECT
public:
    // The pen, shared by every whiteboard pane for the whole run and never stored.
    struct GlobalVariable {
        static inline TaskColor colorWell = TaskColor::black();
        static inline double lineWidth = 5.0;
        static inline bool lineDraw = false;
    };

    // The transparent overlay on the board on which the stroke in progress is drawn with the
    // pen; it keeps the finished stroke until the next press.
    class Line : public QWidget {
    public:
        explicit Line(QWidget* parent = nullptr);

        QPainterPath myPath;
        QPointer<ViewControllerWhiteboard> parentVC;

    protected:
        void paintEvent(QPaintEvent* event) override;
        void mousePressEvent(QMouseEvent* event) override;
        void mouseMoveEvent(QMouseEvent* event) override;
        void mouseReleaseEvent(QMouseEvent* event) override;
    };

    // The strip along the bottom of the pane that holds the controls, not the board.
    static constexpr int controlStripHeight = 60;

    explicit ViewControllerWhiteboard(QWidget* parent = nullptr);
    ~ViewControllerWhiteboard() override;

    // Brings the open whiteboard pane to the front, or opens one.
    static ViewControllerWhiteboard* showPane(QWidget* parent = nullptr);

    QPushButton* lineButton = nullptr;
    ColorWell* color = nullptr;
    QLabel* whiteboard = nullptr;
    QPushButton* shareButton = nullptr;

    // The pane minus the control strip, in the pane's coordinates.
    QRect boardRect() const;
    // The overlay now on the board.
    Line* line() const { return line_; }

    void eraseDrawing();
    void eraseAllContent();
    // Shows the picture the whiteboard file holds; a blank board when there is none.
    void loadImage();
    // Saves the board as shown into the whiteboard file; false when nothing could be written.
    bool capture();
    // Writes the picture as PNG over the whiteboard file; "caught: " and the error on failure.
    bool savePNG(const QImage& image);

public slots:
    void revertToImage();
    void deleteImage();
    void eraser();
    void drawLine();
    void selectColor();
    void shareImage();

protected:
    bool saveContents(QString* error) override;
    void paneShown() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Picture {
        QImage image;
        QByteArray png;
    };
    Picture readPicture();
    void newLine();
    void strokeStarted();
    void strokeEnded();
    void showLineLook();
    void whiteboardDestroyed();

    std::unique_ptr<Ui::ViewControllerWhiteboard> ui;
    PaneFile file_;
    Line* line_ = nullptr;
    // The whiteboard file was destroyed and nothing was drawn since.
    bool destroyed_ = false;
    // Why the last save failed.
    QString lastError_;
    static inline QPointer<ViewControllerWhiteboard> openPane;
};

} // namespace quenzo
