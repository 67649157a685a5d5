#include "ui/page/quillon_dlg.h"

#include "engine/engine.h"
#include "jobs/output/output_naming.h"
#include "jobs/preconversion/video_edit.h"
#include "jobs/run/progress_display.h"
#include "jobs/settings/output_folder_setting.h"
#include "jobs/task/task_cells.h"
#include "platform/desktop_opener.h"
#include "platform/help_book.h"
#include "platform/power_off.h"
#include "platform/program_files.h"
#include "platform/system_timeout_guard.h"
#include "profiles/choice_lists.h"
#include "shell/artwork_picture.h"
#include "shell/fading_bitmap.h"
#include "shell/range_slider.h"
#include "shell/report_list_ctrl.h"
#include "shell/skin_button.h"
#include "shell/skin_engine.h"
#include "ui/page/page_layout.h"
#include "ui/preview/preview_commands.h"
#include "ui/run/run_commands.h"
#include "ui/run/run_control_commands.h"
#include "ui/run/when_done_commands.h"
#include "ui/settings/combo_choice_box.h"
#include "ui/settings/output_folder_commands.h"
#include "ui/settings/own_profile_commands.h"
#include "ui/settings/setting_box_commands.h"
#include "ui/task_list/add_remove_videos.h"
#include "ui/task_list/task_list_commands.h"
#include "ui/task_list/task_selection.h"
#include "ui/watch/watch_folder_commands.h"

#include <QApplication>
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QDir>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTextBrowser>
#include <QToolButton>
#include <QUrl>

#include <algorithm>
#include <utility>

namespace {

constexpr int background_picture = 185;
constexpr const char* product_name = "Quillon";
constexpr const char* version_text = "1.00";
constexpr int output_column = 3;

} // namespace

CQuillonDlg::CQuillonDlg(const std::filesystem::path& setting_folder,
                         std::unique_ptr<PowerOffAction> power_off, SkinEngine& skin, QWidget* parent)
    : QWidget(parent), c(BuildPageControls(this)), m_catalog(setting_folder),
      m_driver(*this, m_tasks, m_settings), m_video_edit(new CVideoEdit(this)) {
    setAcceptDrops(true);
    window()->setWindowTitle(QString("%1 %2").arg(product_name, version_text));

    // Every drop-down list gets the skin's look, the profile and audio codec boxes too: one look for all.
    for (SettingList list : AllSettingLists())
        skin.DecorateComboBox(c.Box(list), 1);
    skin.DecorateComboBox(c.profile, 1);
    skin.DecorateComboBox(c.simultaneous, 1);
    for (QWidget* control : std::initializer_list<QWidget*>{c.add, c.remove, c.remove_all, c.start, c.stop,
                                                            c.play, c.pause, c.help, c.preview_frame})
        skin.DecorateWindow(control, 1);

    m_open_url = [this](const QUrl& url) {
        return OpenOnDesktop(url, this, [this](const QUrl& failed) { DesktopCouldNotOpen(failed); });
    };
    // Each row's names end as its own format says.
    c.task_list->SetCellRequest([this](CellInfo& cell) {
        FillTaskCell(m_tasks, cell);
        AddTaskPlaceToCell(m_tasks, m_driver.Rules().keep_folder_tree, cell);
        // A task the run has started shows so until its first report, rather than a blank cell.
        if (cell.column == 4 && cell.text.empty() && m_driver.TaskStarted(cell.row))
            cell.text = "Starting\u2026";
    });
    c.task_list->SetMultipleSelection(true);
    c.slider->SetKeySteps(1.0, 10.0); // seconds
    c.task_list->SetEmptyText("Drop videos here, or click Add");
    c.task_list->setContextMenuPolicy(Qt::CustomContextMenu);
    c.task_list->installEventFilter(this);
    c.task_list->viewport()->installEventFilter(this);
    m_output_folder = new OutputFolderCommands(*this, c, m_driver, *this);
    m_boxes = new SettingBoxCommands(*this, c, m_tasks, m_catalog, m_driver, *this);
    // A task that ends during a run frees its row's settings for the next run.
    connect(&m_driver, &ConversionDriver::RunProgressed, m_boxes, &SettingBoxCommands::EnableBoxes);
    m_own_profiles = new OwnProfileCommands(*this, c, m_tasks, m_catalog, m_driver, *m_boxes);
    m_boxes->FillAndRestore();
    m_preview = new PreviewCommands(c, m_tasks, m_driver, this);
    m_selection = new TaskSelection(c, m_tasks, m_driver, *m_preview, *this, this);
    m_add_remove =
        new AddRemoveCommands(*this, c, m_tasks, m_settings, m_driver, *m_selection, *m_preview, *this);
    m_task_list =
        new TaskListCommands(*this, c, m_tasks, m_driver, *m_add_remove, *m_preview, *this, m_open_url);
    m_run_control = new RunControlCommands(c, m_driver, this);
    m_when_done = new WhenDoneCommands(*this, c, std::move(power_off));
    connect(m_when_done, &WhenDoneCommands::ShutdownRefused, this, &CQuillonDlg::ShutdownRefused);
    connect(m_when_done, &WhenDoneCommands::RunEndActionDone, this, &CQuillonDlg::RunEndActionDone);
    m_watch = new WatchFolderCommands(*this, c, m_tasks, m_settings, m_driver, m_catalog, *this);
    ConnectCommands();
    m_run = new RunCommands(*this, m_driver);
    connect(m_run, &RunCommands::RunProgressed, this, &CQuillonDlg::RunProgressed);
    connect(m_run, &RunCommands::RunOver, this, &CQuillonDlg::OnRunOver);
    m_layout = new PageLayout(*this, c);
    RefreshOutputNames();
}

CQuillonDlg::~CQuillonDlg() = default;

void CQuillonDlg::ConnectCommands() {
    connect(c.add, &QAbstractButton::clicked, this, &CQuillonDlg::AddVideos);
    // The usual key for opening files adds them; the menu names it so it can be learnt.
    new QShortcut(QKeySequence::Open, this, this, &CQuillonDlg::AddVideos);
    auto* add_menu = new QMenu(c.add_menu);
    add_menu->addAction(QString("Add videos\u2026\t%1")
                            .arg(QKeySequence(QKeySequence::Open).toString(QKeySequence::NativeText)),
                        this, &CQuillonDlg::AddVideos);
    add_menu->addAction(QString("Add folder\u2026"), this, &CQuillonDlg::AddFolder);
    c.add_menu->setMenu(add_menu);
    connect(c.remove, &QAbstractButton::clicked, this, &CQuillonDlg::RemoveSelectedVideo);
    connect(c.remove_all, &QAbstractButton::clicked, this, &CQuillonDlg::RemoveAllVideos);
    connect(c.browse, &QAbstractButton::clicked, this, &CQuillonDlg::BrowseOutputFolder);
    connect(c.output_rules, &QAbstractButton::clicked, this, &CQuillonDlg::ChangeOutputRules);
    connect(c.start, &QAbstractButton::clicked, this, &CQuillonDlg::StartConverting);
    connect(c.stop, &QAbstractButton::clicked, this, [this] { m_driver.StopConverting(); });
    connect(c.help, &QAbstractButton::clicked, this, &CQuillonDlg::ShowHelp);
    connect(c.play, &QAbstractButton::clicked, this, &CQuillonDlg::PreviewPlay);
    connect(c.pause, &QAbstractButton::clicked, this, &CQuillonDlg::PreviewPause);
    connect(c.profile, &QComboBox::currentIndexChanged, this,
            [this] { OnProfileChanged(c.profile->SelectedIndex()); });
    connect(c.profile_menu, &QToolButton::clicked, this, &CQuillonDlg::ShowProfileMenu);
    for (SettingList list : AllSettingLists())
        connect(c.Box(list), &QComboBox::currentIndexChanged, this,
                [this, list] { m_boxes->OnBoxChosen(list); });
    // Only the user's own pick of "Custom size…" opens its question, never a selection the page makes.
    connect(c.Box(SettingList::vbitrate), &QComboBox::activated, this,
            [this] { m_boxes->AskCustomSizeLimit(); });
    connect(c.task_list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { m_boxes->OnSelectionChanged(); });
    connect(c.task_list, &CReportListCtrl::ListClicked, this, [this](Qt::MouseButton button, bool twice) {
        m_selection->SelectClickedTask();
        if (button == Qt::LeftButton && twice)
            m_task_list->OnRowDoubleClicked(c.task_list->GetSelectionMark());
    });
    connect(c.task_list, &CReportListCtrl::CheckBoxClicked, this, &CQuillonDlg::ToggleChecked);
    connect(c.task_list, &QWidget::customContextMenuRequested, this, &CQuillonDlg::ShowRowMenu);
    c.task_list->SetRowDragging(true);
    connect(c.task_list, &CReportListCtrl::RowsDragged, this, &CQuillonDlg::MoveRows);
    connect(c.slider, &CRangeSlider::RangeChanged, this,
            [this](RangePart part, bool finished) { m_selection->OnRangeChanged(int(part), finished); });
    // The output folder's files are the program's own, never new videos.
    connect(m_output_folder, &OutputFolderCommands::FolderChanged, this, [this] { m_watch->WatchFolders(); });
}

void CQuillonDlg::AddVideos() {
    m_add_remove->AddVideos();
}

void CQuillonDlg::AddFolder() {
    m_add_remove->AddFolder();
}

void CQuillonDlg::AddVideoFiles(const QStringList& paths) {
    m_add_remove->AddVideoFiles(paths);
}

void CQuillonDlg::RemoveSelectedVideo() {
    m_add_remove->RemoveSelectedVideo();
}

void CQuillonDlg::RemoveAllVideos() {
    m_add_remove->RemoveAllVideos();
}

void CQuillonDlg::BrowseOutputFolder() {
    m_output_folder->BrowseOutputFolder();
}

void CQuillonDlg::ChangeOutputRules() {
    m_output_folder->ChangeOutputRules();
}

void CQuillonDlg::ShowRowMenu(const QPoint& position) {
    m_task_list->ShowRowMenu(position);
}

void CQuillonDlg::ToggleChecked(int row) {
    m_task_list->ToggleChecked(row);
}

void CQuillonDlg::MoveRows(const std::vector<int>& rows, int before) {
    m_selection->MoveRows(rows, before);
}

int CQuillonDlg::CurrentRow() const {
    return m_selection->CurrentRow();
}

bool CQuillonDlg::HandleListKey(QKeyEvent* event) {
    const int key = event->key();
    // Enter and Escape do nothing on this page.
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) return true;
    // Ctrl+Up and Ctrl+Down move the selected rows, during a run too: the run takes them in their new order.
    if ((key == Qt::Key_Up || key == Qt::Key_Down) && event->modifiers() == Qt::ControlModifier) {
        m_selection->MoveSelectedRows(key == Qt::Key_Up ? -1 : 1);
        return true;
    }
    // Space ticks or unticks the selected rows, during a run those that wait too (a converting row stays).
    if (key == Qt::Key_Space) {
        std::vector<int> rows = c.task_list->SelectedRows();
        if (rows.empty() && CurrentRow() >= 0) rows.push_back(CurrentRow());
        for (int row : rows)
            ToggleChecked(row);
        return true;
    }
    // During a run the list takes no key that could change its selection (Tab still moves the focus on).
    if (IsConverting()) return key != Qt::Key_Tab && key != Qt::Key_Backtab;
    if (key == Qt::Key_Delete) {
        RemoveSelectedVideo();
        return true;
    }
    return m_selection->NavigateByKey(key);
}

void CQuillonDlg::RefreshTaskList() {
    c.task_list->SetItemCount(int(m_tasks.size()));
    c.task_list->viewport()->update();
}

void CQuillonDlg::RefreshOutputNames() {
    // While a run goes on the driver names each task as it reaches it.
    if (IsConverting()) return;
    PlanOutputNames(m_tasks, c.output_folder->text().toStdString(), m_driver.Rules());
    RedrawColumn(output_column);
}

void CQuillonDlg::StartConverting() {
    m_run->Start();
}

void CQuillonDlg::StartUnattendedRun() {
    m_run->StartUnattended();
}

void CQuillonDlg::PreviewPlay() {
    m_preview->Play();
}

void CQuillonDlg::PreviewPause() {
    m_preview->Pause();
}

void CQuillonDlg::PreviewStop() {
    m_preview->Stop();
}

void CQuillonDlg::PreviewRefresh() {
    m_preview->Refresh();
}

void CQuillonDlg::OnRunOver() {
    // A click during the run selects a row without making it the current task. Once the run is over the row
    // the list shows selected becomes the current task, so the slider shows, and a drag trims, that task.
    const int mark = c.task_list->GetSelectionMark();
    if (mark >= 0 && mark < int(m_tasks.size())) {
        m_selection->ShowTask(mark);
    }
}

void CQuillonDlg::UpdateControlStates() {
    // The run keeps the number of simultaneous conversions it started with, and each task its settings and
    // its trim range. Videos added during it join it.
    const bool idle = !m_run_shown;
    for (QWidget* control : std::initializer_list<QWidget*>{c.shutdown, c.remove, c.remove_all, c.browse,
                                                            c.play, c.pause, c.simultaneous, c.slider})
        control->setEnabled(idle);
}

void CQuillonDlg::OnProfileChanged(int index) {
    m_boxes->OnProfileChanged(index);
}

void CQuillonDlg::ShowProfileMenu() {
    m_own_profiles->ShowProfileMenu();
}

OutputSettings CQuillonDlg::ShownOutputSettings() {
    return m_boxes->ShownOutputSettings();
}

OutputSettings CQuillonDlg::NextTaskSettings(std::string& profile_name) {
    return m_boxes->NextTaskSettings(profile_name);
}

OutputSettings CQuillonDlg::SettingsOfProfile(int index) {
    return m_boxes->SettingsOfProfile(index);
}

int CQuillonDlg::ProfileIndexOf(const std::string& profile_name) const {
    return m_boxes->ProfileIndexOf(profile_name);
}

std::filesystem::path CQuillonDlg::OwnProfileFile() const {
    return m_own_profiles->File();
}

const std::string& CQuillonDlg::OwnProfileProblem() const {
    return m_own_profiles->Problem();
}

bool CQuillonDlg::CloseRequested() {
    return m_run->CloseRequested();
}

void CQuillonDlg::ShowFinalMessage(const std::string& text, const std::string& caption,
                                   const std::string& details, const std::string& output_folder) {
    m_run->ShowFinalMessage(text, caption, details, output_folder);
}

bool CQuillonDlg::TakeOverRunEnd(const RunSummary& summary) {
    return m_when_done->TakeOverRunEnd(summary);
}

void CQuillonDlg::ShutDownComputer() {
    m_when_done->ShutDownComputer();
}

int CQuillonDlg::WhenDoneChoice() const {
    return m_when_done->Choice();
}

QString CQuillonDlg::WhenDoneCommand() const {
    return m_when_done->Command();
}

FolderWatcher& CQuillonDlg::Watcher() {
    return m_watch->Watcher();
}

void CQuillonDlg::RestoreTasks(const TaskArray& tasks) {
    if (IsConverting() || !m_tasks.empty() || tasks.empty()) return;
    m_tasks = tasks;
    RefreshTaskList();
    RefreshOutputNames(); // the names the kept rows will get in today's folder
}

void CQuillonDlg::JoinRunningRun(int first_new_row) {
    std::vector<int> rows;
    for (int row = first_new_row; row < int(m_tasks.size()); ++row)
        rows.push_back(row);
    m_driver.JoinRun(rows);
}

void CQuillonDlg::ShowHelp() {
    if (!m_open_url(QUrl::fromLocalFile(ProgramFile(kHelpBookFile)))) ShowOwnHelpWindow();
}

void CQuillonDlg::DesktopCouldNotOpen(const QUrl& url) {
    if (url == QUrl::fromLocalFile(ProgramFile(kHelpBookFile))) {
        ShowOwnHelpWindow();
        return;
    }
    QMessageBox::warning(this, "information",
                         QString("The desktop could not open %1.").arg(QDir::toNativeSeparators(url.toLocalFile())));
}

void CQuillonDlg::ShowOwnHelpWindow() {
    // No browser on this desktop, or none that could show the book: the book in a window of our own.
    const QString book = ProgramFile(kHelpBookFile);
    if (!m_help_window) {
        auto* browser = new QTextBrowser(this);
        browser->setWindowFlag(Qt::Window);
        browser->setWindowTitle("Quillon Help");
        browser->setOpenExternalLinks(false);
        // The book's size, or most of a smaller screen.
        QSize size(720, 560);
        if (const QScreen* screen = this->screen())
            size = size.boundedTo(screen->availableGeometry().size() * 9 / 10);
        browser->resize(size);
        browser->setSource(QUrl::fromLocalFile(book));
        m_help_window = browser;
    }
    m_help_window->show();
    // Wholly on the screen, wherever the page is.
    if (const QScreen* screen = this->screen()) {
        const QRect room = screen->availableGeometry();
        if (!room.contains(m_help_window->frameGeometry()))
            m_help_window->move(room.center() - m_help_window->rect().center());
    }
    m_help_window->raise();
    m_help_window->activateWindow();
}

std::string CQuillonDlg::OutputFolderText() {
    return c.output_folder->text().toStdString();
}

void CQuillonDlg::ShowConvertingButtons(bool converting) {
    c.start->setVisible(!converting);
    c.stop->setVisible(converting);
    m_run_shown = converting;
    if (converting && !m_timeout_guard)
        m_timeout_guard = new SystemTimeoutGuard(this, m_session_bus, m_system_bus);
    if (!converting) delete std::exchange(m_timeout_guard, nullptr);
    m_run_control->ShowRunShown(converting);
    // What a run would ignore is not offered while it goes on.
    UpdateControlStates();
    m_boxes->ShowRunShown(converting);
    if (!converting) RefreshOutputNames();
    // The driver puts Start back once the run's summary is made, before the final message.
    if (!converting) emit RunFinished(m_driver.LastRun());
}

void CQuillonDlg::ShowMessage(const std::string& text, const std::string& caption) {
    // A run that ends because its window was closed has nobody left to tell.
    if (!window()->isVisible()) return;
    QMessageBox box(QMessageBox::NoIcon, QString::fromStdString(caption), QString::fromStdString(text),
                    QMessageBox::Ok, this);
    box.exec();
}

void CQuillonDlg::TaskStarting(int row) {
    // The selection, and with it the boxes and the preview, stays where the user put it; a selected row
    // that starts now takes no more choices.
    static_cast<void>(row);
    m_boxes->EnableBoxes();
}

void CQuillonDlg::RedrawCell(int row, int column) {
    c.task_list->RedrawCells(row, row, column);
}

void CQuillonDlg::RedrawColumn(int column) {
    if (!m_tasks.empty()) c.task_list->RedrawCells(0, int(m_tasks.size()) - 1, column);
}

bool CQuillonDlg::ShutdownChecked() {
    return c.shutdown->isChecked();
}

void CQuillonDlg::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const qreal scale = devicePixelRatioF();
    if (m_background.size() != size() * scale) {
        const QImage picture = ArtworkPicture::FromResource(background_picture).Render(size(), scale);
        m_background = QPixmap::fromImage(picture);
    }
    if (!m_background.isNull()) painter.drawPixmap(rect(), m_background);
}

bool CQuillonDlg::eventFilter(QObject* watched, QEvent* event) {
    if (watched == c.task_list && event->type() == QEvent::KeyPress)
        return HandleListKey(static_cast<QKeyEvent*>(event));
    // During a run a click on the list selects rows (to move them, or to give waiting ones other settings)
    // but does not change the current task.
    return QWidget::eventFilter(watched, event);
}

void CQuillonDlg::dragEnterEvent(QDragEnterEvent* event) {
    if (AddRemoveCommands::BringsFiles(event->mimeData())) event->acceptProposedAction();
}

void CQuillonDlg::dropEvent(QDropEvent* event) {
    if (m_add_remove->Drop(event->mimeData())) event->acceptProposedAction();
}

void CQuillonDlg::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_layout) m_layout->PlaceControls();
}

void CQuillonDlg::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Back from another program, which may have written into the output folder: the names shown stay true.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) RefreshOutputNames();
}
