/*
 * Builds the widget gallery: a grid of titled sections holding the task list, the fading idle
 * picture, the range slider and a row of skinned buttons, with an event line under the grid. Each
 * Build...Section function creates its widget as a child of the window and connects its signals to
 * ShowEvent, which writes the latest event into that line. AddSection wraps each widget under a
 * bold heading and places it in a grid cell. The page background is rendered in paintEvent and
 * cached until the window's size or pixel density changes.
 */
#include "tools/widgets/gallery_window.h"

#include "shell/artwork_picture.h"
#include "shell/fading_bitmap.h"
#include "shell/range_slider.h"
#include "shell/report_list_ctrl.h"
#include "shell/skin_button.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Resource number handed to ArtworkPicture::FromResource in paintEvent for the page background.
constexpr int background_bitmap = 185;
// Resource number the idle picture fades in from in BuildIdlePictureSection.
constexpr int idle_bitmap = 191;

} // namespace

// m_grid is created without a parent here and becomes owned by the window once addLayout puts it
// into the outer layout below.
GalleryWindow::GalleryWindow(int step_delay_ms, QWidget* parent) : QWidget(parent), m_grid(new QGridLayout) {
    setWindowTitle("Quillon widgets");
    setWindowIcon(ProgramIcon());
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(12, 10, 12, 10);
    outer->setSpacing(10);
    outer->addLayout(m_grid, 1);
    // The event line is built before any section, so a ShowEvent call made while a section is
    // being built (a missing idle picture) already reaches the label.
    outer->addWidget(BuildEventLine());
    m_grid->setHorizontalSpacing(16);
    m_grid->setVerticalSpacing(10);

    // The task list across the top, as in the main window; the preview column below it on the left.
    AddSection(0, 0, 2, "Task list (report list)", BuildTaskListSection());
    // The preview cell spans one column; column 1's stretch below lets the controls column take
    // the spare width.
    AddSection(1, 0, 1, "Idle preview picture (fading bitmap)", BuildIdlePictureSection(step_delay_ms));
    auto* controls = new QWidget(this);
    auto* column = new QVBoxLayout(controls);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(BuildSliderSection());
    column->addWidget(BuildButtonSection());
    AddSection(1, 1, 1, "Trim range (range slider, 0 to 90.5 s) and picture buttons", controls);
    m_grid->setColumnStretch(1, 1);
}

// The trailing stretch keeps heading and content at the top of the section, and the grid alignment
// keeps the section at its natural size instead of filling the cell.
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

// Attach sets up the columns and the cell callback before the size is fixed, so the list is
// complete when it is first shown.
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

// The fading bitmap is placed in a fixed-size parent area, so the section keeps the preview's size
// whatever size the picture gives the control.
QWidget* GalleryWindow::BuildIdlePictureSection(int step_delay_ms) {
    // The preview area of the main window is 300 by 210 pixels; the picture sizes the control itself.
    auto* area = new QWidget(this);
    area->setFixedSize(300, 210);
    m_idle_picture = new CFadingBitmap(area);
    // FadeIn returns false when the picture cannot be loaded; the section is still returned, and
    // the empty area shows.
    if (!m_idle_picture->FadeIn(idle_bitmap, step_delay_ms)) ShowEvent("the idle picture is missing");
    return area;
}

QWidget* GalleryWindow::BuildSliderSection() {
    m_slider = new CRangeSlider(this);
    // The main window's slider is 260 by 20 pixels.
    m_slider->setFixedSize(260, 20);
    m_slider->SetMinMax(0.0, 90.5);
    m_slider->SetSelection(12.0, 75.5);
    // The signal only says which part moved and whether the drag ended; the values are read back
    // from the slider and printed with three decimals, for example "range part 1 (finished):
    // 12.000 .. 75.500 s".
    connect(m_slider, &CRangeSlider::RangeChanged, this, [this](RangePart part, bool finished) {
        double begin = 0, end = 0;
        m_slider->GetSelection(begin, end);
        ShowEvent(QString("range part %1%2: %3 .. %4 s")
                      .arg(int(part))
                      .arg(finished ? " (finished)" : "")
                      .arg(begin, 0, 'f', 3)
                      .arg(end, 0, 'f', 3));
    });
    return m_slider;
}

QWidget* GalleryWindow::BuildButtonSection() {
    // The window's buttons at their sizes: the icon buttons in the page's dark blue, the bitmap buttons with
    // their green transparent colour. Stop stands beside Start here; the window shows it in Start's place.
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    const QColor blue(49, 66, 97), near_black(20, 20, 20), transparent(0, 255, 0);
    // Every button's click only writes its event text; the event pointers are string literals, so
    // the lambda holds onto them safely after this function returns.
    const auto add = [&](CSkinButton* button, QSize size, const char* tooltip, const char* event) {
        button->setFixedSize(size);
        button->DrawTransparent(true);
        button->SetTooltipText(tooltip);
        connect(button, &QAbstractButton::clicked, this, [this, event] { ShowEvent(event); });
        layout->addWidget(button, 0, Qt::AlignBottom);
    };
    // Icon buttons draw no border and use the page blue for the back-hover and the normal and
    // focus text colours, with near-black text on hover.
    const auto icon_button = [&](int hover, int normal, QSize size, const char* tooltip, const char* event) {
        auto* button = new CSkinButton(row);
        button->SetIcon(hover, normal);
        button->DrawBorder(false);
        button->SetAlign(1);
        for (int slot : {CSkinButton::BackHover, CSkinButton::TextNormal, CSkinButton::TextFocus})
            button->SetColor(slot, blue);
        button->SetColor(CSkinButton::TextHover, near_black);
        add(button, size, tooltip, event);
    };
    // Bitmap buttons use pure green as the transparent colour of both bitmaps; only the Help
    // button draws a border and a caption.
    const auto bitmap_button = [&](int hover, int normal, QSize size, const char* tooltip, const char* event,
                                   const char* text, bool border) {
        auto* button = new CSkinButton(text, row);
        button->SetBitmaps(hover, transparent, normal, transparent);
        button->DrawBorder(border);
        add(button, size, tooltip, event);
    };
    icon_button(138, 137, {32, 32}, "Add a video to the task list", "add clicked");
    icon_button(136, 135, {32, 32}, "Remove selected video", "remove clicked");
    icon_button(140, 139, {32, 32}, "Remove all videos", "remove all clicked");
    bitmap_button(203, 202, {20, 20}, "Preview selected videos", "play clicked", "", false);
    bitmap_button(192, 210, {20, 20}, "Stop preview", "pause clicked", "", false);
    bitmap_button(199, 199, {70, 30}, "Contents", "help clicked", "Help", true);
    icon_button(148, 147, {95, 75}, "Start Converting", "start clicked");
    icon_button(145, 146, {95, 75}, "Stop Converting", "stop clicked");
    layout->addStretch(1);
    return row;
}

QWidget* GalleryWindow::BuildEventLine() {
    m_event_line = new QLabel("Click a cell, or right-click the list's header.", this);
    return m_event_line;
}

void GalleryWindow::ShowEvent(const QString& text) {
    if (m_event_line) m_event_line->setText(text);
}

// Each tick adds half a second of converted time every 500 ms, so the row advances at real-time
// speed; the timer is parented to the window and never stopped, and every further call adds
// another timer.
void GalleryWindow::AnimateProgress() {
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, [this] { m_tasks.Advance(*m_task_list, 0.5); });
    timer->start(500);
}

// The window is activated first so that the focus given to the list takes effect, and the selected
// row is drawn as focused.
void GalleryWindow::FocusTaskList(int row) {
    activateWindow();
    m_task_list->setFocus(Qt::OtherFocusReason);
    m_task_list->SelectRow(row);
}

// The background is rendered again only when there is none yet, or when the window's size or pixel
// ratio has changed since the last render; a render that yields a null image is tried again on the
// next paint.
void GalleryWindow::paintEvent(QPaintEvent* /*event*/) {
    const qreal ratio = devicePixelRatioF();
    if (m_background.isNull() || m_background.deviceIndependentSize().toSize() != size() ||
        m_background.devicePixelRatio() != ratio)
        m_background = ArtworkPicture::FromResource(background_bitmap).Render(size(), ratio);
    QPainter painter(this);
    if (!m_background.isNull()) painter.drawImage(QPointF(0, 0), m_background);
}
