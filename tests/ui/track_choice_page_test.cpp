// A film with sound in two languages, text and picture subtitles and a subtitle file beside it: the row menu's
// Tracks… shows them, chooses by the preferred language until the person picks, says what a format cannot
// hold, and the run writes what the row says.
#include "page_test_support.h"

#include "engine/ffmpeg_ptr.h"
#include "jobs/task/task_list.h"
#include "preview/picture_view.h"
#include "shell/report_list_ctrl.h"
#include "shell/skin_button.h"
#include "shell/window_settings.h"
#include "tools/mediagen/track_clip.h"
#include "ui/page/quillon_dlg.h"
#include "ui/settings/combo_choice_box.h"

#include <QColor>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <QImage>

#include <algorithm>
#include <fstream>

namespace {

constexpr int wait_ms = 60000;
constexpr int profile_column = 5;
constexpr const char* phone = "Phone - H.264 480p";
constexpr const char* zune = "Zune HD - H.264 480x272";

std::string MakeFilm(const TempFolder& folder) {
    mediagen::TrackClipSpec spec;
    spec.duration_seconds = 3;
    spec.sounds = {{"eng", 880, true}, {"deu", 440, false}};
    mediagen::SubtitleTrack english;
    english.language = "eng";
    english.cues = {{0.5, 2.5, "Hello"}};
    mediagen::SubtitleTrack german_pictures;
    german_pictures.language = "deu";
    german_pictures.codec = "dvdsub";
    german_pictures.cues = {{0.0, 2.5, ""}}; // from the first picture: the preview of the row's begin shows it
    spec.subtitles = {english, german_pictures};
    const std::string path = folder / "film.mkv";
    std::string error;
    EXPECT_TRUE(mediagen::make_track_clip(path, spec, &error)) << error;
    std::ofstream(folder / "film.en.srt") << mediagen::srt_text({{0.5, 2.5, "Beside"}});
    return path;
}

struct WrittenStreams {
    int sound = 0;
    std::vector<std::pair<std::string, std::string>> subtitles; // codec, language
};

WrittenStreams StreamsOf(const std::string& path) {
    WrittenStreams written;
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0) return written;
    InputContextPtr input(raw);
    avformat_find_stream_info(input.get(), nullptr);
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVStream* stream = input->streams[i];
        if (stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) ++written.sound;
        if (stream->codecpar->codec_type != AVMEDIA_TYPE_SUBTITLE) continue;
        const AVDictionaryEntry* language = av_dict_get(stream->metadata, "language", nullptr, 0);
        written.subtitles.emplace_back(avcodec_get_name(stream->codecpar->codec_id),
                                       language ? language->value : "");
    }
    return written;
}

// How many pixels of the picture's lower third are near white: the DVD subtitles' box lies there.
int WhiteInLowerThird(const QImage& picture) {
    int white = 0;
    for (int y = picture.height() * 2 / 3; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QColor colour = picture.pixelColor(x, y);
            white += std::min({colour.red(), colour.green(), colour.blue()}) >= 230 ? 1 : 0;
        }
    return white;
}

// Moves `box` to the item whose text starts with `text` with the keyboard, as a person does.
void KeyTo(QComboBox* box, const QString& text) {
    int target = -1;
    for (int i = 0; i < box->count() && target < 0; ++i)
        if (box->itemText(i).startsWith(text)) target = i;
    ASSERT_GE(target, 0) << text.toStdString();
    box->setFocus();
    while (box->currentIndex() < target)
        QTest::keyClick(box, Qt::Key_Down);
    while (box->currentIndex() > target)
        QTest::keyClick(box, Qt::Key_Up);
}

class TrackChoicePageTest : public ::testing::Test {
  protected:
    TestHome home;
    TempFolder sources;
    TempFolder out;
    PageWindow window;
    CQuillonDlg* page = window.page;
    const PageControls& c() const { return page->Controls(); }

    void SetUp() override { page->Controls().output_folder->setText(QString::fromStdString(out.Path())); }
    void PickProfile(const QString& name) {
        const int target = c().profile->findText(name);
        ASSERT_GE(target, 0);
        c().profile->setFocus();
        QTest::keyClick(c().profile, Qt::Key_Home);
        while (c().profile->currentIndex() < target)
            QTest::keyClick(c().profile, Qt::Key_Down);
    }
};

TEST_F(TrackChoicePageTest, TheDialogChoosesByLanguageUntilThePersonPicksAndTheRunWritesTheRowsChoice) {
    const std::string film = MakeFilm(sources);
    PickProfile(phone);
    page->AddVideoFiles({QString::fromStdString(film)});
    ASSERT_EQ(RowCount(*page), 1);
    // Nothing preferred yet: the default-flagged English sound, no subtitles.
    EXPECT_EQ(CellText(*page, 0, profile_column), QString(phone) + " \u00b7 eng \u00b7 no subtitles");

    ModalDriver modals;
    modals.Expect([](QWidget* modal) {
        ASSERT_EQ(modal->objectName(), "tracks dialog");
        auto* sound = modal->findChild<QComboBox*>("sound");
        auto* second = modal->findChild<QComboBox*>("second sound");
        auto* subtitles = modal->findChild<QComboBox*>("subtitles");
        auto* keep = modal->findChild<QRadioButton*>("keep");
        auto* burn = modal->findChild<QRadioButton*>("burn");
        auto* note = modal->findChild<QLabel*>("note");
        ASSERT_TRUE(sound && second && subtitles && keep && burn && note);
        ASSERT_EQ(sound->count(), 2);
        EXPECT_TRUE(sound->currentText().startsWith("1: eng")) << sound->currentText().toStdString();
        EXPECT_TRUE(second->isEnabled()); // MP4 for a phone holds a second sound track
        // Typing a preferred language chooses its sound at once.
        auto* languages = modal->findChild<QLineEdit*>("languages");
        languages->setFocus();
        QTest::keyClicks(languages, "de, en");
        EXPECT_TRUE(sound->currentText().startsWith("2: deu")) << sound->currentText().toStdString();
        // Picture subtitles can only be burned in, and the dialog says so.
        KeyTo(subtitles, "2: deu");
        EXPECT_FALSE(keep->isEnabled());
        EXPECT_TRUE(burn->isChecked());
        EXPECT_TRUE(note->isVisible());
        EXPECT_TRUE(note->text().contains("Picture subtitles can only be burned")) << note->text().toStdString();
        // The file beside the film is text: kept as a track.
        KeyTo(subtitles, "File film.en.srt (en)");
        EXPECT_TRUE(keep->isEnabled());
        QTest::mouseClick(keep, Qt::LeftButton);
        EXPECT_TRUE(keep->isChecked());
        auto* buttons = modal->findChild<QDialogButtonBox*>();
        QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    ChooseFromRowMenu(*page, 0, "Tracks\u2026");
    ASSERT_TRUE(QTest::qWaitFor([&] { return modals.Pending() == 0; }, wait_ms));
    EXPECT_EQ(modals.Unexpected(), 0);

    const TaskRecord& task = page->Tasks()[0];
    EXPECT_TRUE(task.track_choice.made_by_person);
    EXPECT_EQ(task.track_choice.subtitle_file, sources / "film.en.srt");
    EXPECT_FALSE(task.track_choice.burn);
    EXPECT_EQ(CellText(*page, 0, profile_column),
              QString(phone) + " \u00b7 deu \u00b7 subtitles film.en.srt, kept");
    // The preferences stay for videos added later.
    EXPECT_EQ(WindowSettings().TrackLanguages(), "de, en");

    modals.Expect(ModalDriver::ClickOk());
    EXPECT_EQ(ClickAt(page, page_place::start_stop), static_cast<QWidget*>(c().start));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->IsConverting() && modals.Pending() == 0; }, wait_ms));
    ASSERT_EQ(page->Tasks()[0].status, task_finished) << page->Tasks()[0].failure_reason;
    const WrittenStreams written = StreamsOf(page->Tasks()[0].output_path);
    EXPECT_EQ(written.sound, 1);
    ASSERT_EQ(written.subtitles.size(), 1u);
    EXPECT_EQ(written.subtitles[0].first, "mov_text");
    EXPECT_EQ(written.subtitles[0].second, "eng");
}

TEST_F(TrackChoicePageTest, ARememberedLanguageChoosesAZuneRowsSoundAndBurnedSubtitlesWhichThePreviewShows) {
    WindowSettings().SetTrackPreferences("de", "lang");
    const std::string film = MakeFilm(sources);
    PickProfile(zune);
    page->AddVideoFiles({QString::fromStdString(film)});
    ASSERT_EQ(RowCount(*page), 1);
    EXPECT_EQ(page->Tasks()[0].settings.track_languages, "de");
    // German sound; German subtitles are pictures, so they are burned in.
    EXPECT_EQ(CellText(*page, 0, profile_column), QString(zune) + " \u00b7 deu \u00b7 subtitles deu, burned in");
    // The preview of the row's begin shows the burned subtitles, as the file will.
    auto* view = c().preview_frame->findChild<PreviewPictureView*>();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(ClickAt(page, RowPlace(*page, 0)), c().task_list->viewport());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->Picture().isNull(); }, wait_ms));
    ASSERT_TRUE(QTest::qWaitFor([&] { return WhiteInLowerThird(view->Picture()) > 500; }, wait_ms))
        << WhiteInLowerThird(view->Picture());

    ModalDriver modals;
    modals.Expect([](QWidget* modal) {
        auto* second = modal->findChild<QComboBox*>("second sound");
        auto* subtitles = modal->findChild<QComboBox*>("subtitles");
        auto* keep = modal->findChild<QRadioButton*>("keep");
        auto* note = modal->findChild<QLabel*>("note");
        ASSERT_TRUE(second && subtitles && keep && note);
        EXPECT_FALSE(second->isEnabled());
        EXPECT_TRUE(note->text().contains("holds one sound track")) << note->text().toStdString();
        KeyTo(subtitles, "1: eng");
        EXPECT_FALSE(keep->isEnabled()); // the Zune's MP4 keeps no subtitle track
        EXPECT_TRUE(note->text().contains("keeps no subtitle track")) << note->text().toStdString();
        QTest::keyClick(modal, Qt::Key_Escape);
    });
    ChooseFromRowMenu(*page, 0, "Tracks\u2026");
    ASSERT_TRUE(QTest::qWaitFor([&] { return modals.Pending() == 0; }, wait_ms));
    EXPECT_FALSE(page->Tasks()[0].track_choice.made_by_person); // cancelled: the rules still decide

    // No subtitles: the preview shows the picture without them.
    modals.Expect([](QWidget* modal) {
        KeyTo(modal->findChild<QComboBox*>("subtitles"), "None");
        QTest::mouseClick(modal->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    ChooseFromRowMenu(*page, 0, "Tracks\u2026");
    ASSERT_TRUE(QTest::qWaitFor([&] { return modals.Pending() == 0; }, wait_ms));
    EXPECT_EQ(modals.Unexpected(), 0);
    EXPECT_EQ(CellText(*page, 0, profile_column), QString(zune) + " \u00b7 deu \u00b7 no subtitles");
    ASSERT_TRUE(QTest::qWaitFor([&] { return WhiteInLowerThird(view->Picture()) < 50; }, wait_ms))
        << WhiteInLowerThird(view->Picture());
}

} // namespace
