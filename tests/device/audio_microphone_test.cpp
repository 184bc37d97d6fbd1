#include "device/server/audio_microphone.h"
#include "device/server/audio_speaker_log.h"

#include "tests/support/temp_device_root.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

TEST(AudioScriptedMicrophone, GivesQueuedRecordingsInOrderThenSilence) {
    device::ScriptedMicrophone mic;
    EXPECT_EQ(mic.queue({1, 2, 3}), 3u);
    EXPECT_EQ(mic.queue({4, 5}), 5u);
    EXPECT_EQ(mic.take(2), (std::vector<std::int16_t>{1, 2}));
    EXPECT_EQ(mic.queued(), 3u);
    // Three samples are left for a request of five, so two zeros fill it. The position counts
    // those too: 2 + 5 = 7.
    EXPECT_EQ(mic.take(5), (std::vector<std::int16_t>{3, 4, 5, 0, 0}));
    EXPECT_EQ(mic.position(), 7u);
    EXPECT_EQ(mic.queue({9}), 8u); // the queue ends one sample past the position
    // Clearing drops the waiting 9 but does not turn the position back: two zeros later it is 7 +
    // 2 = 9.
    mic.clear();
    EXPECT_EQ(mic.queued(), 0u);
    EXPECT_EQ(mic.take(2), (std::vector<std::int16_t>{0, 0}));
    EXPECT_EQ(mic.position(), 9u);
}

TEST(AudioSpeakerLog, NumbersTheSoundsInTheFolderGivenAndStopsWithoutOne) {
    test_support::TempDeviceRoot root;
    device::SpeakerLog log;
    std::string path;
    EXPECT_EQ(log.begin_sound({1, 16, 22050}, path), nullptr); // no folder: nothing written
    std::string error;
    const std::string folder = root.path() + "/speaker/log";
    ASSERT_TRUE(log.set_folder(folder, error)) << error;
    // The attempt without a folder used up no number, so this sound is 0001.
    auto first = log.begin_sound({1, 16, 22050}, path);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(path, folder + "/sound-0001.wav");
    auto second = log.begin_sound({2, 8, 8000}, path);
    EXPECT_EQ(path, folder + "/sound-0002.wav");
    EXPECT_TRUE(std::filesystem::exists(folder + "/sound-0002.wav"));
    ASSERT_TRUE(log.set_folder("", error));
    EXPECT_EQ(log.begin_sound({1, 16, 22050}, path), nullptr);
    { std::ofstream(root.path() + "/plain") << "x"; }
    // A plain file cannot serve as the folder, and the error has to name the path.
    EXPECT_FALSE(log.set_folder(root.path() + "/plain", error));
    EXPECT_NE(error.find("plain"), std::string::npos);
}

} // namespace
