#include "ui/page/quillon_dlg.h"

#include "engine/engine.h"
#include "jobs/settings/output_folder_setting.h"
#include "jobs/run/progress_display.h"
#include "jobs/preconversion/video_edit.h"
#include "platform/power_off.h"
#include "platform/system_timeout_guard.h"
#include "profiles/choice_lists.h"
#include "shell/artwork_picture.h"
#include "shell/fading_bitmap.h"
#include "shell/range_slider.h"
#include "shell/report_list_ctrl.h"
#include "shell/skin_button.h"
#include "shell/skin_engine.h"
#include "ui/settings/combo_choice_box.h"

#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QUrl>
#include <QFrame>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>

#include <utility>

namespace {

constexpr int background_picture = 185;
constexpr const char* product_name = "Quillon";
constexpr const char* version_text = "1.00";

} // namespace

CQuillonDlg::CQuillonDlg(const std::filesystem::path& setting_folder,
                         std::unique_ptr<PowerOffAction> power_off, SkinEngine& skin, QWidget* parent)
    : QWidget(parent), c(BuildPageControls(this)), m_catalog(setting_folder),
      m_driver(*this, m_tasks, m_settings), m_power_off(std::move(power_off)),
      m_video_edit(new CVideoEdit(this)) {
    setAcceptDrops(true);
    window()->setWindowTitle(QString("%1 %2").arg(product_name, version_text));

    ReadOutputFolder();
    // Every drop-down list gets the skin's look, the profile and audio codec boxes too: one look for all.
    for (SettingList list : AllSettingLists())
        skin.DecorateComboBox(c.Box(list), 1);
    skin.DecorateComboBox(c.profile, 1);
    skin.DecorateComboBox(c.simultaneous, 1);
    for (QWidget* control : std::initializer_list<QWidget*>{c.add, c.remove, c.remove_all, c.start, c.stop,
                                                            c.play, c.pause, c.help, c.preview_frame})
        skin.DecorateWindow(control, 1);

    m_open_url = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    // Each row's names end as its own format says.
    c.task_list->SetCellRequest([this](CellInfo& cell) {
        FillTaskCell(m_tasks, cell);
        // A task the run has started shows so until its first report, rather than a blank cell.
        if (cell.column == 4 && cell.text.empty() && m_driver.TaskStarted(cell.row)) cell.text = "Starting\u2026";
    });
    c.task_list->SetMultipleSelection(true);
    c.slider->SetKeySteps(1.0, 10.0); // seconds
    c.task_list->SetEmptyText("Drop videos here, or click Add");
    c.task_list->setContextMenuPolicy(Qt::CustomContextMenu);
    c.task_list->installEventFilter(this);
    c.task_list->viewport()->installEventFilter(this);
    c.output_folder->setText(QString::fromStdString(m_output_folder));
    LoadOwnProfiles();
    FillProfileAndSettingBoxes();
    RestoreRememberedChoices();
    SetUpPreview();
    SetUpSimultaneousBox();
    SetUpRunControl();
    SetUpWhenDone();
    SetUpWatchFolders();
    ConnectCommands();
    ConnectRun();
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        m_designed_places.emplace_back(child, child->geometry());
    SetUpColumnWidths();
    RefreshOutputNames();
}

CQuillonDlg::~CQuillonDlg() = default;

void CQuillonDlg::ConnectCommands() {
    connect(c.add, &QAbstractButton::clicked, this, &CQuillonDlg::AddVideos);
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
        connect(c.Box(list), &QComboBox::currentIndexChanged, this, [this, list] { OnBoxChosen(list); });
    // Only the user's own pick of "Custom size…" opens its question, never a selection the page makes.
    connect(c.Box(SettingList::vbitrate), &QComboBox::activated, this, &CQuillonDlg::AskCustomSizeLimit);
    connect(c.task_list->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (!m_filling_boxes) ShowSettingsInBoxes();
    });
    connect(c.shutdown, &QCheckBox::toggled, this, &CQuillonDlg::OnShutdownToggled);
    connect(c.task_list, &CReportListCtrl::ListClicked, this, [this](Qt::MouseButton button, bool twice) {
        SelectClickedTask();
        const int row = c.task_list->GetSelectionMark();
        if (button == Qt::LeftButton && twice && !IsConverting() && row >= 0 && row < int(m_tasks.size()) &&
            m_tasks[size_t(row)].status == task_finished)
            PlayOutput(row);
    });
    connect(c.task_list, &CReportListCtrl::CheckBoxClicked, this, &CQuillonDlg::ToggleChecked);
    connect(c.task_list, &QWidget::customContextMenuRequested, this, &CQuillonDlg::ShowRowMenu);
    c.task_list->SetRowDragging(true);
    connect(c.task_list, &CReportListCtrl::RowsDragged, this, &CQuillonDlg::MoveRows);
    connect(c.slider, &CRangeSlider::RangeChanged, this,
            [this](RangePart part, bool finished) { OnRangeChanged(int(part), finished); });
}

void CQuillonDlg::StartConverting() {
    if (IsConverting()) return;
    m_idle_title = window()->windowTitle();
    m_driver.StartConverting();
}

std::string CQuillonDlg::OutputFolderText() {
    return c.output_folder->text().toStdString();
}

void CQuillonDlg::ShowConvertingButtons(bool converting) {
    c.start->setVisible(!converting);
    c.stop->setVisible(converting);
    m_run_shown = converting;
    if (converting && !m_timeout_guard) m_timeout_guard = new SystemTimeoutGuard(this, m_session_bus, m_system_bus);
    if (!converting) delete std::exchange(m_timeout_guard, nullptr);
    ShowRunControlState();
    // What a run would ignore is not offered while it goes on.
    UpdateControlStates();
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

void CQuillonDlg::HighlightRow(int row) {
    c.task_list->SelectRow(row);
    c.task_list->setFocus();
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
    // During a run a click on the list selects rows (to move them) but changes neither the current task nor
    // anything of a row.
    return QWidget::eventFilter(watched, event);
}
