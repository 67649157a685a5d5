/*
 * Serves as a Qt table model that stores only a row count and each column's heading and horizontal
 * alignment. Texts and tooltips come from the two given functions on every data() call, so nothing
 * is cached. Row count changes are announced as insertions or removals at the end, and
 * CellsChanged emits dataChanged for one column, clamped to the list.
 */
#include "shell/report_list_model.h"

#include <algorithm>

ReportListModel::ReportListModel(std::function<QString(int row, int column)> cell_text, QObject* parent)
    : QAbstractTableModel(parent), m_cell_text(std::move(cell_text)) {}

void ReportListModel::SetRowCount(int count) {
    // A negative count is treated as 0.
    count = std::max(count, 0);
    // Going from 3 to 5 inserts rows 3 and 4; going from 5 to 2 removes rows 2 to 4. An equal
    // count emits nothing, so the view's selection is left alone.
    if (count > m_rows) {
        beginInsertRows({}, m_rows, count - 1);
        m_rows = count;
        endInsertRows();
    } else if (count < m_rows) {
        beginRemoveRows({}, count, m_rows - 1);
        m_rows = count;
        endRemoveRows();
    }
}

int ReportListModel::InsertColumn(int column, const QString& heading, Qt::Alignment alignment) {
    // An out-of-range position appends: with 2 columns, column 7 becomes 2.
    if (column < 0 || column > int(m_columns.size())) column = int(m_columns.size());
    beginInsertColumns({}, column, column);
    // Only the horizontal bits are kept; vertical centring is added whenever the alignment is
    // read.
    m_columns.insert(m_columns.begin() + column, Column{heading, alignment & Qt::AlignHorizontal_Mask});
    endInsertColumns();
    return column;
}

void ReportListModel::CellsChanged(int first_row, int last_row, int column) {
    const int low = std::max(std::min(first_row, last_row), 0);
    // With 10 rows, a request for 12 to 8 becomes 8 to 9; with no rows, high is -1 and nothing is
    // sent.
    const int high = std::min(std::max(first_row, last_row), m_rows - 1);
    if (low > high || column < 0 || column >= int(m_columns.size())) return;
    emit dataChanged(index(low, column), index(high, column), {Qt::DisplayRole});
}

Qt::Alignment ReportListModel::ColumnAlignment(int column) const {
    if (column < 0 || column >= int(m_columns.size())) return Qt::AlignLeft;
    return m_columns[size_t(column)].alignment;
}

int ReportListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_rows;
}

int ReportListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant ReportListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_rows || index.column() >= int(m_columns.size())) return {};
    switch (role) {
    case Qt::DisplayRole:
        return m_cell_text(index.row(), index.column());
    case Qt::TextAlignmentRole:
        return int(ColumnAlignment(index.column()) | Qt::AlignVCenter);
    case Qt::ToolTipRole:
        if (m_cell_tooltip) {
            const QString tip = m_cell_tooltip(index.row(), index.column());
            // An empty tip returns no value, so no tooltip shows.
            if (!tip.isEmpty()) return tip;
        }
        return {};
    default:
        return {};
    }
}

QVariant ReportListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Only the horizontal header has data.
    if (orientation != Qt::Horizontal || section < 0 || section >= int(m_columns.size())) return {};
    switch (role) {
    case Qt::DisplayRole:
        return m_columns[size_t(section)].heading;
    case Qt::TextAlignmentRole:
        return int(ColumnAlignment(section) | Qt::AlignVCenter);
    default:
        return {};
    }
}

Qt::ItemFlags ReportListModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    // ItemIsEditable is absent, so cells are never edited in place.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}
