/*
 * Keeps one camera running between Open and Close and hands out its newest picture. Open builds
 * the camera, capture session and preview widget in one Parts object and stores it in m_parts only
 * once the camera has started, so a non-null m_parts means the camera is open. The preview's video
 * sink passes on its frames to lastFrame, which Grab turns into an image. Close has to run while
 * previewParent still exists, since it deletes the preview itself.
 */
#include "CameraCapture.h"

#include <QCamera>
#include <QCameraDevice>
#include <QCameraFormat>
#include <QDialog>
#include <QDir>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVideoFrame>
#include <QVideoFrameFormat>
#include <QVideoSink>
#include <QVideoWidget>

// The session points to the camera without owning it; declared after it, the session is destroyed
// first.
struct CameraCapture::Parts {
    QCameraDevice device;
    std::unique_ptr<QCamera> camera;
    std::unique_ptr<QMediaCaptureSession> session;
    QVideoWidget* preview = nullptr;  // owned by its parent widget
    QVideoFrame lastFrame;
};

namespace {

// Webcams reach the media back end as video4linux device nodes. Without one
// there is no camera, and the back end (which also connects to the sound
// server) is not loaded for nothing.
bool AnyVideoDevice()
{
#ifdef Q_OS_LINUX
    // Device nodes are not regular files, so the filter needs QDir::System to list them.
    return !QDir(QStringLiteral("/dev")).entryList({QStringLiteral("video*")}, QDir::System | QDir::Files).isEmpty();
#else
    return true;
#endif
}

} // namespace

CameraCapture::CameraCapture(QObject* parent) : QObject(parent) {}

CameraCapture::~CameraCapture() { Close(); }

bool CameraCapture::Open(QWidget* previewParent)
{
    if (m_parts)
        return true;
    if (!AnyVideoDevice())
        return false;
    const QList<QCameraDevice> cameras = QMediaDevices::videoInputs();
    if (cameras.isEmpty())
        return false;
    auto parts = std::make_unique<Parts>();
    parts->device = cameras.first();
    parts->camera = std::make_unique<QCamera>(parts->device);
    if (parts->camera->error() != QCamera::NoError)
        return false;
    parts->session = std::make_unique<QMediaCaptureSession>();
    parts->session->setCamera(parts->camera.get());
    parts->preview = new QVideoWidget(previewParent);
    parts->preview->setObjectName(QStringLiteral("cameraPreview"));
    parts->preview->setAccessibleName(QStringLiteral("摄像头"));
    parts->preview->hide();
    parts->session->setVideoOutput(parts->preview);
    // The slot writes through a bare pointer into Parts. Moving the unique_ptr into m_parts below
    // leaves the object where it is, and the preview with its sink is deleted before Parts is
    // freed, so the pointer holds for as long as frames can arrive.
    Parts* raw = parts.get();
    connect(parts->preview->videoSink(), &QVideoSink::videoFrameChanged, this,
            [raw](const QVideoFrame& frame) { raw->lastFrame = frame; });
    parts->camera->start();
    if (parts->camera->error() != QCamera::NoError) {
        // The parent owns the widget, so dropping parts alone would leave a hidden preview behind
        // in it.
        delete parts->preview;
        return false;
    }
    m_parts = std::move(parts);
    m_format = -1;
    return true;
}

void CameraCapture::Close()
{
    if (!m_parts)
        return;
    // The session lets go of the preview before it is deleted, and Parts goes last because the
    // frame slot writes into it.
    m_parts->camera->stop();
    m_parts->session->setVideoOutput(nullptr);
    delete m_parts->preview;
    m_parts.reset();
}

bool CameraCapture::IsOpen() const { return m_parts != nullptr; }

QWidget* CameraCapture::Preview() const { return m_parts ? m_parts->preview : nullptr; }

QStringList CameraCapture::FormatNames() const
{
    QStringList names;
    if (!m_parts)
        return names;
    for (const QCameraFormat& f : m_parts->device.videoFormats()) {
        const QSize size = f.resolution();
        // Three significant digits: 7.5 gives "7.5 fps", 29.97 is rounded to "30 fps". The
        // position in the list is the index SetFormat takes.
        names << QStringLiteral("%1x%2 %3 %4 fps")
                     .arg(size.width())
                     .arg(size.height())
                     .arg(QVideoFrameFormat::pixelFormatToString(f.pixelFormat()))
                     .arg(double(f.maxFrameRate()), 0, 'g', 3);
    }
    return names;
}

int CameraCapture::FormatIndex() const { return m_format; }

bool CameraCapture::SetFormat(int index)
{
    if (!m_parts)
        return false;
    const QList<QCameraFormat> formats = m_parts->device.videoFormats();
    if (index < 0 || index >= formats.size())
        return false;
    m_parts->camera->setCameraFormat(formats[index]);
    m_format = index;
    return true;
}

bool CameraCapture::ChooseFormat(QWidget* parent)
{
    const QStringList names = FormatNames();
    QDialog dlg(parent);
    dlg.setObjectName(QStringLiteral("CDlgCameraFormat"));
    dlg.setWindowTitle(QStringLiteral("视频格式"));
    auto* label = new QLabel(QStringLiteral("格式:"), &dlg);
    auto* list = new QListWidget(&dlg);
    list->setObjectName(QStringLiteral("formats"));
    list->setAccessibleName(QStringLiteral("格式"));
    label->setBuddy(list);
    list->addItems(names);
    // Without a chosen format row 0 is preselected, so plain OK then sets format 0. With no camera
    // open the list is empty, currentRow() stays -1 and the result is false.
    list->setCurrentRow(m_format >= 0 ? m_format : 0);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    connect(list, &QListWidget::itemDoubleClicked, &dlg, &QDialog::accept);
    auto* layout = new QVBoxLayout(&dlg);
    layout->addWidget(label);
    layout->addWidget(list, 1);
    layout->addWidget(buttons);
    if (dlg.exec() != QDialog::Accepted || list->currentRow() < 0)
        return false;
    return SetFormat(list->currentRow());
}

QImage CameraCapture::Grab() const
{
    if (!m_parts || !m_parts->lastFrame.isValid())
        return {};
    return m_parts->lastFrame.toImage();
}
