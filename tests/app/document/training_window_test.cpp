// Training takes the speech of the 2.2 s window after the tap: speech still going at the window's
// end was said too late to fit and is refused, leaving the commands as they were; speech that
// ends inside the window is trained as it always was.
#include "app/document/document.h"

#include "tests/app/document/document_fixture.h"
#include "tests/voice/spoken_words.h"

#include "foundation/file.h"
#include "voice/tag_builder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

using app_test::DocumentTest;

constexpr int kUtteranceSamples = 48510; // 2.2 s
constexpr int kLeadInSamples = 4410;     // what the recording drops at its start
constexpr int kSecond = 22050;

class TrainingWindow : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        phrase_ = voice_test::speak(root_, "open the calendar please", "-v en-us -s 150");
        ASSERT_FALSE(phrase_.empty());
        // The synthesiser's own silence before and after the words.
        const auto loud = [&](std::size_t i) {
            return std::abs(int16_t(phrase_[2 * i] | phrase_[2 * i + 1] << 8)) > 300;
        };
        std::size_t end = phrase_.size() / 2;
        while (lead_ < end && !loud(lead_))
            ++lead_;
        while (end > lead_ && !loud(end - 1))
            --end;
        words_ = int(end - lead_);
    }
    // The phrase's words starting `delay` samples after the tap.
    void record(Document& d, int delay) {
        const std::vector<std::uint8_t> audio =
            voice_test::in_window(phrase_, std::max(0, delay - int(lead_)), kUtteranceSamples);
        d.record_buffer.set_length(2.2);
        d.record_buffer.on_data(voice::PcmBuffer(liba::ByteBuffer(int(audio.size()), audio.data()),
                                                 voice::kVoiceFormat));
        recorded_ = std::vector<std::uint8_t>(audio.begin() + 2 * kLeadInSamples, audio.end());
    }
    std::string expected_tag_file() {
        std::array<voice::TagVariant, voice::kVariantCount> variants;
        int start = 0, end = 0;
        voice::build_tag(recorded_.data(), int(recorded_.size()), start, end,
                         voice::kBuildAllVariants, variants);
        const std::u16string path = u"%app_path%/expected.tag";
        {
            os::File file(path, os::File::WRITE);
            EXPECT_TRUE(voice::VoiceTag(std::move(variants), 0.2f).save(file));
        }
        return app_test::read_host_file(host_path(path));
    }
    std::vector<std::uint8_t> phrase_;
    std::vector<std::uint8_t> recorded_;
    std::size_t lead_ = 0;
    int words_ = 0; // samples from the first word's start to the last one's end
};

TEST_F(TrainingWindow, SpeechThatEndsInsideTheWindowIsTrainedBitForBit) {
    Document& d = make_document();
    // Said at once, and as late as still fits: ending 0.2 s before the recording does.
    ASSERT_LT(words_, kUtteranceSamples - kLeadInSamples - kSecond / 4);
    for (int delay : {kLeadInSamples + kSecond / 10, kUtteranceSamples - words_ - kSecond / 5}) {
        SCOPED_TRACE(delay);
        record(d, delay);
        Command command(TYPE_APPLICATION, u"calendar", u"\\calendar.lnk", 0);
        ASSERT_TRUE(d.train(command));
        EXPECT_EQ(d.training_refusal, Document::TrainingRefusal::None);
        EXPECT_EQ(app_test::read_host_file(host_path(voice_tag_path(command.voice))),
                  expected_tag_file());
    }
}

TEST_F(TrainingWindow, SpeechRunningIntoTheWindowsEndIsRefusedAndTheCommandStaysAsItWas) {
    Document& d = make_document();
    record(d, kLeadInSamples + kSecond / 10);
    Command command(TYPE_APPLICATION, u"calendar", u"\\calendar.lnk", 0);
    ASSERT_TRUE(d.train(command));
    const std::string tag = app_test::read_host_file(host_path(voice_tag_path(command.voice)));
    const std::string wave = app_test::read_host_file(host_path(voice_wave_path(command.voice)));
    const std::string xml =
        app_test::read_host_file(host_path(u"%app_path%/commands/commands.xml"));

    // Started a second after the tap, the phrase runs a good part past the window.
    for (int delay : {kLeadInSamples + kSecond, kLeadInSamples + kSecond * 3 / 2}) {
        SCOPED_TRACE(delay);
        record(d, delay);
        Command again = command;
        EXPECT_FALSE(d.train(again));
        EXPECT_EQ(d.training_refusal, Document::TrainingRefusal::SpokenLate);
        EXPECT_EQ(again.voice, command.voice);
        ASSERT_EQ(d.commands.size(), 1u);
        EXPECT_EQ(app_test::read_host_file(host_path(voice_tag_path(command.voice))), tag);
        EXPECT_EQ(app_test::read_host_file(host_path(voice_wave_path(command.voice))), wave);
        EXPECT_EQ(app_test::read_host_file(host_path(u"%app_path%/commands/commands.xml")), xml);

        // Never trained before: still untrained.
        record(d, delay);
        Command fresh(TYPE_APPLICATION, u"fresh", u"\\fresh.lnk", 0);
        EXPECT_FALSE(d.train(fresh));
        EXPECT_TRUE(fresh.voice.empty());
        EXPECT_EQ(d.commands.size(), 1u);
    }
}

} // namespace
