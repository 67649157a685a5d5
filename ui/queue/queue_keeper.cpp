#include "ui/queue/queue_keeper.h"

#include "shell/report_list_ctrl.h"
#include "ui/page/quillon_dlg.h"

#include <QCoreApplication>

#include <cstdio>

QueueKeeper::QueueKeeper(CQuillonDlg& page, const QString& path, int delay_ms)
    : QObject(&page), m_page(page), m_path(path) {
    QueueLoad load = LoadQueueFile(m_path);
    m_problem = QString::fromStdString(load.problem);
    m_keep_saving = load.KeepSaving();
    // A list kept before each task had settings of its own converts with the window's remembered ones.
    if (!load.rows_without_settings.empty()) {
        std::string profile_name;
        const OutputSettings remembered = page.NextTaskSettings(profile_name);
        for (const int row : load.rows_without_settings) {
            load.tasks[size_t(row)].settings = remembered;
            load.tasks[size_t(row)].profile_name = profile_name;
        }
    }
    page.RestoreTasks(load.tasks);

    m_delay.setSingleShot(true);
    m_delay.setInterval(delay_ms);
    connect(&m_delay, &QTimer::timeout, this, &QueueKeeper::Write);

    const QAbstractItemModel* model = page.Controls().task_list->model();
    connect(model, &QAbstractItemModel::rowsInserted, this, &QueueKeeper::Changed);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &QueueKeeper::Changed);
    connect(model, &QAbstractItemModel::rowsMoved, this, &QueueKeeper::Changed);
    connect(model, &QAbstractItemModel::dataChanged, this, &QueueKeeper::Changed);
    connect(model, &QAbstractItemModel::modelReset, this, &QueueKeeper::Changed);
    connect(model, &QAbstractItemModel::layoutChanged, this, &QueueKeeper::Changed);
    // The window closes before the page goes: the last changes are written while the list still exists.
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &QueueKeeper::SaveNow);
}

void QueueKeeper::Changed() {
    // Not restarted by every change: a run's steady stream of progress reports is written once a delay.
    if (m_keep_saving && !m_delay.isActive()) m_delay.start();
}

void QueueKeeper::SaveNow() {
    if (!m_delay.isActive()) return;
    m_delay.stop();
    Write();
}

void QueueKeeper::Write() {
    const std::string error = SaveQueueFile(m_path, m_page.Tasks());
    if (!error.empty() && error != m_last_error)
        std::fprintf(stderr, "quillon: the task list is not kept: %s\n", error.c_str());
    m_last_error = error;
    if (error.empty()) emit Saved();
}
