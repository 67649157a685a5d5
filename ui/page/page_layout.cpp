#include "ui/page/page_layout.h"

#include "shell/report_list_ctrl.h"
#include "shell/window_settings.h"
#include "ui/page/page_controls.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include <algorithm>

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
constexpr int output_field_right = 645; // the output folder's field ends here at the designed size

constexpr int source_column = 0;
constexpr int output_column = 3;
constexpr int smallest_width = 24;

} // namespace

PageLayout::PageLayout(QWidget& page, const PageControls& controls)
    : QObject(&page), m_page(page), c(controls) {
    for (QWidget* child : m_page.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        m_designed_places.emplace_back(child, child->geometry());
    SetUpColumnWidths();
}

void PageLayout::PlaceControls() {
    const int dx = std::max(0, m_page.width() - designed_width);
    const int dy = std::max(0, m_page.height() - designed_height);
    for (const auto& [control, designed] : m_designed_places) {
        QRect place = designed;
        if (control == c.task_list) {
            place.adjust(0, 0, dx, dy);
        } else if (designed.top() < output_row_top) {
            if (designed.left() >= list_buttons_left) place.translate(dx, 0);
        } else if (designed.top() < lower_half_top) {
            place.translate(0, dy);
            // The folder's field takes the width; what lies right of it (Browse, the output rules' "…")
            // follows the right edge.
            if (control == static_cast<QWidget*>(c.output_folder))
                place.adjust(0, 0, dx, 0);
            else if (designed.left() >= output_field_right)
                place.translate(dx, 0);
        } else {
            place.translate(designed.left() >= right_part_left ? dx : 0, dy);
        }
        control->setGeometry(place);
    }
    FitColumns();
}

void PageLayout::SetUpColumnWidths() {
    QHeaderView* header = c.task_list->horizontalHeader();
    for (int column = 0; column < c.task_list->GetColumnCount(); ++column)
        m_column_widths.push_back(header->sectionSize(column));
    const QList<int> remembered = WindowSettings().ColumnWidths();
    if (remembered.size() == int(m_column_widths.size()))
        for (int column = 0; column < remembered.size(); ++column)
            m_column_widths[size_t(column)] = std::max(smallest_width, remembered[column]);
    connect(header, &QHeaderView::sectionResized, this, [this](int column, int, int width) {
        if (m_fitting_columns || column < 0 || column >= int(m_column_widths.size())) return;
        // The user's own width: kept as it is, the names' shares of the extra room included.
        m_column_widths[size_t(column)] = width;
        QList<int> widths(m_column_widths.begin(), m_column_widths.end());
        WindowSettings().SetColumnWidths(widths);
    });
    FitColumns();
}

void PageLayout::FitColumns() {
    if (m_column_widths.empty()) return;
    // The room the list has beyond its designed width; at the designed size the columns are as designed.
    int list_designed_width = c.task_list->width();
    for (const auto& [control, place] : m_designed_places)
        if (control == c.task_list) list_designed_width = place.width();
    const int extra = std::max(0, c.task_list->width() - list_designed_width);
    m_fitting_columns = true;
    for (int column = 0; column < int(m_column_widths.size()); ++column) {
        int width = m_column_widths[size_t(column)];
        if (column == source_column) width += extra / 2;
        if (column == output_column) width += extra - extra / 2;
        c.task_list->setColumnWidth(column, width);
    }
    m_fitting_columns = false;
}
