// The page at any size from its designed one up: the task list takes the extra room, the controls beside and
// below it keep their designed sizes and follow its right and bottom edges.
#include "ui/page/quillon_dlg.h"

#include "shell/report_list_ctrl.h"

#include <QEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>

namespace {

// The page's designed size: the frame's 778 by 598 pixel page.
constexpr int designed_width = 778;
constexpr int designed_height = 598;
// Designed rows: the task list and its buttons above, the output folder's row, then the lower half.
constexpr int output_row_top = 175;
constexpr int lower_half_top = 200;
// The lower half's right part (the settings and Start) follows the right edge; the preview stays left.
constexpr int right_part_left = 315;
constexpr int list_buttons_left = 712;

} // namespace

void CQuillonDlg::PlaceControls() {
    const int dx = std::max(0, width() - designed_width);
    const int dy = std::max(0, height() - designed_height);
    for (const auto& [control, designed] : m_designed_places) {
        QRect place = designed;
        if (control == c.task_list) {
            place.adjust(0, 0, dx, dy);
        } else if (designed.top() < output_row_top) {
            if (designed.left() >= list_buttons_left) place.translate(dx, 0);
        } else if (designed.top() < lower_half_top) {
            place.translate(0, dy);
            if (control == static_cast<QWidget*>(c.output_folder))
                place.adjust(0, 0, dx, 0);
            else if (control == static_cast<QWidget*>(c.browse))
                place.translate(dx, 0);
        } else {
            place.translate(designed.left() >= right_part_left ? dx : 0, dy);
        }
        control->setGeometry(place);
    }
    FitColumns();
}

void CQuillonDlg::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    PlaceControls();
}

void CQuillonDlg::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Back from another program, which may have written into the output folder: the names shown stay true.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) RefreshOutputNames();
}
