#include "preview/preview_player.h"

#include "preview_clips.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <mutex>
#include <ostream>
#include <semaphore>
#include <set>

namespace {

const QSize preview_box(300, 210);

// Waits for the next picture of `player` and returns it with its time; fails the test when none comes.
struct Shown {
    QImage picture;
    double seconds = 0;
    int index = -1;
};

Shown NextPicture(QSignalSpy& spy, int timeout_ms = 10000) {
    if (spy.isEmpty() && !spy.wait(timeout_ms)) {
        ADD_FAILURE() << "no picture came";
        return {};
    }
    const QList<QVariant> arguments = spy.takeFirst();
    Shown shown{arguments[0].value<QImage>(), arguments[1].toDouble(), -1};
    shown.index = FrameIndexOf(shown.picture);
    return shown;
}

bool LoadAndWait(PreviewPlayer& player, const QString& path) {
    QSignalSpy loaded(&player, &PreviewPlayer::LoadFinished);
    player.Load(path);
    if (!loaded.wait(20000)) return false;
    return loaded.takeFirst()[0].toBool();
}

struct ContainerCase {
    const char* container;
    bool b_frames = false;
    bool no_index = false;
    double hidden_lead_in_seconds = 0;
    double start_time_seconds = 0; // where the container's clock starts
    double key_frame_seconds = 0;  // key frames this far apart (0: the encoder's short groups)
};

void PrintTo(const ContainerCase& c, std::ostream* out) {
    *out << c.container << (c.b_frames ? " with B-frames" : "") << (c.no_index ? " without index" : "")
         << (c.hidden_lead_in_seconds > 0 ? " with an edit list" : "")
         << (c.start_time_seconds > 0 ? " starting late on its clock" : "")
         << (c.key_frame_seconds > 0 ? " with far key frames" : "");
}

class PictureAtPosition : public testing::TestWithParam<ContainerCase> {};

// The picture shown for a position is the frame presented at that time, wherever the position lies and
// from whichever side it is reached.
TEST_P(PictureAtPosition, IsTheFramePresentedAtThatTime) {
    PreviewClips clips;
    mediagen::ClipSpec spec;
    spec.container = GetParam().container;
    spec.b_frames = GetParam().b_frames;
    spec.no_index = GetParam().no_index;
    spec.hidden_lead_in_seconds = GetParam().hidden_lead_in_seconds;
    spec.start_time_seconds = GetParam().start_time_seconds;
    spec.key_frame_seconds = GetParam().key_frame_seconds;
    spec.duration_seconds = 4.0;
    const QString path = clips.Make(std::string("clip.") + spec.container, spec);
    PreviewPlayer player;
    ASSERT_TRUE(LoadAndWait(player, path));
    QSignalSpy spy(&player, &PreviewPlayer::PictureShown);

    // Before the start: the first picture, whose time is where the clip's pictures begin.
    player.ShowPicture(-5, preview_box);
    const Shown first = NextPicture(spy);
    ASSERT_EQ(first.index, 0);
    EXPECT_EQ(first.picture.size(), QSize(280, 210)); // 4:3 fitted into the box
    const double start = first.seconds;
    // Positions count from the first picture or sound, whatever the container's clock starts at.
    EXPECT_NEAR(start, 0.0, 0.021);

    // Seconds after the start, in an order that seeks forward, walks forward, lands on frame boundaries,
    // reaches the last frames and seeks backward.
    const double positions[] = {1.23, 1.30, 2.0, 3.5, 3.99, 0.5, 0.04, 2.71, 1.0};
    for (double position : positions) {
        player.ShowPicture(start + position, preview_box);
        const Shown shown = NextPicture(spy);
        const int expected = int(std::floor(position * 25 + 1e-9));
        EXPECT_EQ(shown.index, expected) << "at " << position << " s";
        // The time reported with it is that picture's (within half a picture: the MPEG program streams
        // tell a key frame's time a little off right after a seek).
        EXPECT_NEAR(shown.seconds - start, expected / 25.0, 0.021) << "at " << position << " s";
    }
    // After the end: the last picture.
    player.ShowPicture(start + 30, preview_box);
    EXPECT_EQ(NextPicture(spy).index, 99);
}

INSTANTIATE_TEST_SUITE_P(Containers, PictureAtPosition,
                         testing::Values(ContainerCase{"avi"}, ContainerCase{"mp4", true},
                                         ContainerCase{"mpg"}, ContainerCase{"wmv"}, ContainerCase{"ts"},
                                         ContainerCase{"flv"}, ContainerCase{"avi", false, true},
                                         ContainerCase{"vob"}, ContainerCase{"dat"},
                                         ContainerCase{"mov", true}, ContainerCase{"mov", false, false, 0.5},
                                         ContainerCase{"ts", false, false, 0, 1.45, 2.0},
                                         ContainerCase{"ts", false, false, 0, 3600, 3.0},
                                         ContainerCase{"vob", false, false, 0, 0.52}),
                         [](const testing::TestParamInfo<ContainerCase>& info) {
                             return std::string(info.param.container) +
                                    (info.param.b_frames ? "_b_frames" : "") +
                                    (info.param.no_index ? "_no_index" : "") +
                                    (info.param.hidden_lead_in_seconds > 0 ? "_edit_list" : "") +
                                    (info.param.start_time_seconds > 0
                                         ? "_from_" + std::to_string(int(info.param.start_time_seconds * 100))
                                         : "") +
                                    (info.param.key_frame_seconds > 0 ? "_far_key_frames" : "");
                         });

// While a request is being decoded, newer ones wait; only the newest of them is decoded, and only its
// picture is shown.
TEST(PreviewPlayer, ABurstOfRequestsShowsOnlyTheNewest) {
    PreviewClips clips;
    mediagen::ClipSpec spec;
    spec.duration_seconds = 4.0;
    const QString path = clips.Make("burst.avi", spec);
    // Declared before the player, whose thread uses them until it ends.
    std::binary_semaphore release(0);
    std::atomic<int> decoded{0};
    std::atomic<bool> hold{true};
    PreviewPlayer player;
    ASSERT_TRUE(LoadAndWait(player, path));

    // The first decoded picture holds the worker until every later request has been made.
    player.SetDecodeObserver([&] {
        ++decoded;
        if (hold.exchange(false)) release.acquire();
    });
    QSignalSpy spy(&player, &PreviewPlayer::PictureShown);
    player.ShowPicture(3.0, preview_box);
    ASSERT_TRUE(QTest::qWaitFor([&] { return decoded.load() == 1; }, 10000))
        << "still " << decoded.load() << ", not " << 1;
    const int requests = 30;
    for (int i = 0; i < requests; ++i)
        player.ShowPicture(0.1 * ((i * 7) % 39), preview_box); // all over the clip, each needing a seek
    player.ShowPicture(2.5, preview_box);
    release.release();

    const Shown shown = NextPicture(spy);
    EXPECT_EQ(shown.index, 62);
    EXPECT_FALSE(spy.wait(300)) << "an older request was shown too";
    // Decoding every request would take at least one picture each.
    EXPECT_LT(decoded.load(), requests);
}

TEST(PreviewPlayer, PlayRunsToTheEndAndCanRunAgain) {
    PreviewClips clips;
    mediagen::ClipSpec spec;
    spec.duration_seconds = 3.0;
    const QString path = clips.Make("play.avi", spec);
    PreviewPlayer player;
    ASSERT_TRUE(LoadAndWait(player, path));
    QSignalSpy pictures(&player, &PreviewPlayer::PictureShown);
    QSignalSpy completed(&player, &PreviewPlayer::Completed);

    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        player.Play(0.5, 1.5, preview_box);
        ASSERT_TRUE(completed.wait(15000));
        EXPECT_EQ(completed.count(), 1);
        completed.clear();
        ASSERT_GE(pictures.count(), 2);
        std::vector<int> indexes;
        double last_seconds = -1;
        for (const QList<QVariant>& arguments : pictures) {
            indexes.push_back(FrameIndexOf(arguments[0].value<QImage>()));
            EXPECT_GT(arguments[1].toDouble(), last_seconds); // in order, never twice
            last_seconds = arguments[1].toDouble();
        }
        pictures.clear();
        EXPECT_EQ(indexes.front(), 12); // the picture at 0.5 s
        EXPECT_EQ(indexes.back(), 37);  // the picture at 1.5 s
        EXPECT_TRUE(std::is_sorted(indexes.begin(), indexes.end()));
    }
    EXPECT_FALSE(completed.wait(300)) << "one completion per play";
}

TEST(PreviewPlayer, PauseHoldsThePicturesAndResumeGoesOnFromThere) {
    PreviewClips clips;
    mediagen::ClipSpec spec;
    spec.duration_seconds = 3.0;
    const QString path = clips.Make("pause.avi", spec);
    PreviewPlayer player;
    ASSERT_TRUE(LoadAndWait(player, path));
    QSignalSpy pictures(&player, &PreviewPlayer::PictureShown);
    QSignalSpy completed(&player, &PreviewPlayer::Completed);

    player.Play(0, 2.0, preview_box);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pictures.count() >= 5; }, 10000));
    player.Pause();
    const int held_at = FrameIndexOf(pictures.last()[0].value<QImage>());
    pictures.clear();
    EXPECT_FALSE(pictures.wait(500)) << "a picture came while paused";
    EXPECT_TRUE(completed.isEmpty());

    player.Resume();
    const Shown resumed = NextPicture(pictures);
    EXPECT_GT(resumed.index, held_at);
    EXPECT_LE(resumed.index, held_at + 5); // from where it was held, not from the start nor the end
    ASSERT_TRUE(completed.wait(15000));
    EXPECT_EQ(FrameIndexOf(pictures.last()[0].value<QImage>()), 50);
}

TEST(PreviewPlayer, StopEndsAPlayWithoutCompletion) {
    PreviewClips clips;
    mediagen::ClipSpec spec;
    spec.duration_seconds = 2.0;
    const QString path = clips.Make("stop.avi", spec);
    PreviewPlayer player;
    ASSERT_TRUE(LoadAndWait(player, path));
    QSignalSpy pictures(&player, &PreviewPlayer::PictureShown);
    QSignalSpy completed(&player, &PreviewPlayer::Completed);
    player.Play(0, 2.0, preview_box);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pictures.count() >= 2; }, 10000));
    player.Stop();
    pictures.clear();
    EXPECT_FALSE(completed.wait(2500));
    EXPECT_TRUE(pictures.isEmpty());

    // A picture asked for after the stop still comes.
    player.ShowPicture(1.0, preview_box);
    EXPECT_EQ(NextPicture(pictures).index, 25);
}

// Zeroes the payload of the first box of `type` in an ISO media file, keeping every header intact.
bool ZeroBoxPayload(const QString& path, const QByteArray& type) {
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite)) return false;
    QByteArray data = file.readAll();
    qsizetype at = 0;
    while (at + 8 <= data.size()) {
        const quint32 size = quint32(uchar(data[at])) << 24 | quint32(uchar(data[at + 1])) << 16 |
                             quint32(uchar(data[at + 2])) << 8 | quint32(uchar(data[at + 3]));
        if (size < 8 || at + size > data.size()) return false;
        if (data.mid(at + 4, 4) == type) {
            std::fill(data.begin() + at + 8, data.begin() + at + size, '\0');
            file.seek(0);
            return file.write(data) == data.size();
        }
        at += size;
    }
    return false;
}

// Sources that cannot be previewed end the load quietly: a failure, no picture, and the player stays
// usable for the next source.
TEST(PreviewPlayer, SourcesWithoutADecodableVideoFailToLoad) {
    PreviewClips clips;
    mediagen::ClipSpec sound_only;
    sound_only.container = "mp4";
    sound_only.video = false;
    const QString audio_path = clips.Make("sound.mp4", sound_only);

    mediagen::ClipSpec damaged;
    damaged.container = "mp4";
    damaged.audio = false;
    const QString damaged_path = clips.Make("damaged.mp4", damaged);
    ASSERT_TRUE(ZeroBoxPayload(damaged_path, "mdat"));

    const QString garbage_path = clips.PathOf("garbage.avi");
    {
        QFile garbage(garbage_path);
        ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
        QByteArray bytes(64 * 1024, '\0');
        for (qsizetype i = 0; i < bytes.size(); ++i)
            bytes[i] = char((i * 7919 + 13) % 251);
        garbage.write(bytes);
    }
    const QString good_path = clips.Make("good.avi", mediagen::ClipSpec{});

    PreviewPlayer player;
    QSignalSpy pictures(&player, &PreviewPlayer::PictureShown);
    for (const QString& path : {audio_path, damaged_path, garbage_path, clips.PathOf("missing.avi")}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_FALSE(LoadAndWait(player, path));
        EXPECT_FALSE(player.HasSource());
        player.ShowPicture(0.5, preview_box);
        player.Play(0, 1, preview_box);
    }
    EXPECT_FALSE(pictures.wait(300));

    ASSERT_TRUE(LoadAndWait(player, good_path));
    EXPECT_TRUE(player.HasSource());
    player.ShowPicture(0.5, preview_box);
    EXPECT_EQ(NextPicture(pictures).index, 12);
}

// Opening, showing and playing decode on the player's own thread, never on the UI thread.
TEST(PreviewPlayer, DecodesOnlyOnItsWorkerThread) {
    PreviewClips clips;
    mediagen::ClipSpec spec;
    spec.duration_seconds = 1.0;
    const QString path = clips.Make("threads.avi", spec);
    std::mutex mutex;
    std::set<QThread*> threads;
    PreviewPlayer player;
    player.SetDecodeObserver([&] {
        std::lock_guard lock(mutex);
        threads.insert(QThread::currentThread());
    });
    ASSERT_TRUE(LoadAndWait(player, path));
    QSignalSpy pictures(&player, &PreviewPlayer::PictureShown);
    QSignalSpy completed(&player, &PreviewPlayer::Completed);
    player.ShowPicture(0.6, preview_box);
    NextPicture(pictures);
    player.Play(0, 1, preview_box);
    ASSERT_TRUE(completed.wait(10000));

    std::lock_guard lock(mutex);
    ASSERT_EQ(threads.size(), 1u);
    EXPECT_NE(*threads.begin(), QThread::currentThread());
    EXPECT_NE(*threads.begin(), nullptr);
}

} // namespace

namespace {

// A picture asked for while a file is still opening comes from that file, never from the one before it.
TEST(PreviewPlayer, APictureAskedForDuringALoadIsOfTheNewSource) {
    PreviewClips clips;
    mediagen::ClipSpec wide;
    wide.width = 400;
    wide.height = 200;
    const QString first = clips.Make("first.avi", mediagen::ClipSpec{});
    const QString second = clips.Make("second.avi", wide);
    PreviewPlayer player;
    QSignalSpy pictures(&player, &PreviewPlayer::PictureShown);
    for (int round = 0; round < 3; ++round) {
        player.Load(first);
        player.ShowPicture(0.4, preview_box);
        player.Load(second);
        player.ShowPicture(1.2, preview_box);
        const Shown shown = NextPicture(pictures);
        EXPECT_EQ(shown.picture.size(), QSize(300, 150));
        EXPECT_EQ(shown.index, 30);
        EXPECT_FALSE(pictures.wait(200));
    }
}

} // namespace
