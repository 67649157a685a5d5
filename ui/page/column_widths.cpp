// The task list's columns: they take the room a wider window gives the list (the names get it, so long
// file names show whole), and the widths the user drags them to are remembered from one start to the next.
#include "ui/page/quillon_dlg.h"

#include "shell/report_list_ctrl.h"
#include "shell/window_settings.h"

#include <QHeaderView>

#include <algorithm>

namespace {

constexpr int source_column = 0;
constexpr int output_column = 3;
constexpr int smallest_width = 24;

} // namespace

void CQuillonDlg::SetUpColumnWidths() {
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

void CQuillonDlg::FitColumns() {
    if (m_column_widths.empty()) return;
    // The room the list has beyond its designed width; at the designed size the columns are as designed.
    int designed_width = c.task_list->width();
    for (const auto& [control, place] : m_designed_places)
        if (control == c.task_list) designed_width = place.width();
    const int extra = std::max(0, c.task_list->width() - designed_width);
    m_fitting_columns = true;
    for (int column = 0; column < int(m_column_widths.size()); ++column) {
        int width = m_column_widths[size_t(column)];
        if (column == source_column) width += extra / 2;
        if (column == output_column) width += extra - extra / 2;
        c.task_list->setColumnWidth(column, width);
    }
    m_fitting_columns = false;
}
