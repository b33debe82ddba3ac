#pragma once
#include <QImage>
#include <QObject>
#include <QStringList>
#include <memory>

class QWidget;

// The camera for book covers: the first camera's live picture in a preview
// widget, its formats, and the current frame. Nothing of the media back end
// is created before Open(), so screens that never open a camera never load it;
// on Linux a machine without a video device node does not load it at all.
class CameraCapture : public QObject {
    Q_OBJECT
public:
    explicit CameraCapture(QObject* parent = nullptr);
    ~CameraCapture() override;

    // Connects to the first camera and shows its picture in a preview widget
    // made as a child of `previewParent` (hidden; the caller places and shows
    // it). False when there is no camera.
    bool Open(QWidget* previewParent);
    // Stops the picture and disconnects; the preview widget is deleted.
    void Close();
    bool IsOpen() const;
    QWidget* Preview() const;

    // The open camera's formats as the operator reads them ("640x480 MJPEG
    // 30 fps"), and which is in use (-1 when the camera chose by itself).
    QStringList FormatNames() const;
    int FormatIndex() const;
    bool SetFormat(int index);
    // A small chooser over FormatNames(); false when cancelled or closed.
    bool ChooseFormat(QWidget* parent);

    // The latest frame shown; null before the first one arrives.
    QImage Grab() const;

private:
    struct Parts;
    std::unique_ptr<Parts> m_parts;
    int m_format = -1;
};
