#include "tools/widgets/gallery_window.h"

#include "shell/artwork_by_number.h"
#include "shell/fading_bitmap.h"
#include "shell/report_list_ctrl.h"

#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int background_bitmap = 185;
constexpr int idle_bitmap = 191;
constexpr int program_icon = 128;

QIcon ProgramIcon(qreal device_pixel_ratio) {
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128}) {
        const QImage image = RenderArtwork(program_icon, QSize(size, size), device_pixel_ratio);
        if (!image.isNull()) icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

} // namespace

GalleryWindow::GalleryWindow(int step_delay_ms, QWidget* parent) : QWidget(parent), m_grid(new QGridLayout) {
    setWindowTitle("Quillon widgets");
    setWindowIcon(ProgramIcon(devicePixelRatioF()));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(12, 10, 12, 10);
    outer->setSpacing(10);
    outer->addLayout(m_grid, 1);
    outer->addWidget(BuildEventLine());
    m_grid->setHorizontalSpacing(16);
    m_grid->setVerticalSpacing(10);

    // The task list across the top, as in the main window; the preview column below it on the left.
    AddSection(0, 0, 2, "Task list (report list)", BuildTaskListSection());
    AddSection(1, 0, 1, "Idle preview picture (fading bitmap)", BuildIdlePictureSection(step_delay_ms));
    m_grid->setColumnStretch(1, 1);
}

void GalleryWindow::AddSection(int row, int column, int column_span, const QString& title, QWidget* content) {
    auto* section = new QWidget(this);
    auto* layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto* heading = new QLabel(title, section);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    layout->addWidget(heading);
    layout->addWidget(content);
    layout->addStretch(1);
    m_grid->addWidget(section, row, column, 1, column_span, Qt::AlignLeft | Qt::AlignTop);
}

QWidget* GalleryWindow::BuildTaskListSection() {
    m_task_list = new CReportListCtrl(this);
    m_tasks.Attach(*m_task_list);
    // The main window's list is 700 by 160 pixels.
    m_task_list->setFixedSize(700, 160);
    connect(m_task_list, &CReportListCtrl::CellClicked, this, [this](int row, int column, bool) {
        ShowEvent(QString("cell clicked: row %1, column %2").arg(row).arg(column));
    });
    connect(m_task_list, &CReportListCtrl::HeaderRightClicked, this, [this](int column, QPoint at) {
        ShowEvent(QString("header right-clicked: column %1 at (%2, %3)").arg(column).arg(at.x()).arg(at.y()));
    });
    return m_task_list;
}

QWidget* GalleryWindow::BuildIdlePictureSection(int step_delay_ms) {
    // The preview area of the main window is 300 by 210 pixels; the picture sizes the control itself.
    auto* area = new QWidget(this);
    area->setFixedSize(300, 210);
    m_idle_picture = new CFadingBitmap(area);
    if (!m_idle_picture->FadeIn(idle_bitmap, step_delay_ms)) ShowEvent("the idle picture is missing");
    return area;
}

QWidget* GalleryWindow::BuildEventLine() {
    m_event_line = new QLabel("Click a cell, or right-click the list's header.", this);
    return m_event_line;
}

void GalleryWindow::ShowEvent(const QString& text) {
    if (m_event_line) m_event_line->setText(text);
}

void GalleryWindow::AnimateProgress() {
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, [this] { m_tasks.Advance(*m_task_list, 0.5); });
    timer->start(500);
}

void GalleryWindow::FocusTaskList(int row) {
    activateWindow();
    m_task_list->setFocus(Qt::OtherFocusReason);
    m_task_list->SelectRow(row);
}

void GalleryWindow::paintEvent(QPaintEvent* /*event*/) {
    const qreal ratio = devicePixelRatioF();
    if (m_background.isNull() || m_background.deviceIndependentSize().toSize() != size() ||
        m_background.devicePixelRatio() != ratio)
        m_background = RenderArtwork(background_bitmap, size(), ratio);
    QPainter painter(this);
    if (!m_background.isNull()) painter.drawImage(QPointF(0, 0), m_background);
}
