#include "run/conversion_run.h"

#include "convert/assembler_step.h"
#include "convert/file_table.h"
#include "convert/image_reader.h"
#include "convert/listing_writer.h"
#include "run/assembler_errors.h"
#include "run/failure_messages.h"
#include "step/run_state.h"
#include "step/step_numbers.h"
#include "step/unhandled_errors.h"

namespace quillbrook {
namespace {

class ConversionRun final : public StepControl {
  public:
    ConversionRun(Platform& platform, ScreenAllocator allocator)
        : platform_(platform), console_(platform, std::move(allocator)), files_(platform) {}

    RunEnd run() {
        const RunEnd end = steps();
        files_.closeAll();
        platform_.closeWindow();
        return end;
    }

    bool carryOn(int failureNumber, int stepNumber) override {
        if (failureNumber != NO_FAILURE) {
            if (!showUnhandledError(failureNumber, stepNumber)) return false;
            continuedPastFailure_ = true;
        }
        return !platform_.endRequested();
    }

  private:
    // The dialog for a failure the run does not test for. False: the user chose to end.
    bool showUnhandledError(int number, int stepNumber) {
        const DialogAnswer answer =
            platform_.showMessageBox(unhandledErrorCaption(number),
                                     unhandledErrorText(number, stepNumber), DialogKind::YesNo);
        return answer != DialogAnswer::No;
    }

    bool endNow() { return platform_.endRequested(); }

    RunEnd refuse(int code) {
        state_.errorCode = static_cast<std::uint8_t>(code);
        return reportFailure();
    }

    RunEnd steps() {
        platform_.enterProgramFolder();
        console_.setWindowTitle(WINDOW_TITLE);
        console_.clearScreen();
        console_.printBlankLine();
        console_.printBlankLine();
        if (endNow()) return RunEnd::EndedEarly;

        std::optional<std::string> source = console_.askText(SOURCE_PROMPT);
        if (!source || endNow()) return RunEnd::EndedEarly;
        state_.sourcePath = std::move(*source);
        if (!fileExists(platform_, state_.sourcePath)) return refuse(ERROR_SOURCE_MISSING);
        deriveOutputPaths(state_);
        if (outputOverwritesSource(platform_, state_))
            return refuse(ERROR_SOURCE_WOULD_BE_OVERWRITTEN);

        std::optional<std::uint8_t> version = console_.askByte(VERSION_PROMPT);
        if (!version || endNow()) return RunEnd::EndedEarly;
        state_.basicVersion = *version;
        if (state_.basicVersion > 1) return refuse(ERROR_INVALID_VERSION);

        std::optional<std::uint8_t> compression = console_.askByte(COMPRESSION_PROMPT);
        if (!compression || endNow()) return RunEnd::EndedEarly;
        state_.pokeCompression = *compression;
        if (state_.pokeCompression > 1) return refuse(ERROR_INVALID_COMPRESSION);

        // A failed assembly must not convert whatever image an earlier run left behind.
        AssemblerRun assembly = runAssembler(platform_, state_);
        if (endNow()) return RunEnd::EndedEarly;
        if (!assembly.succeeded) {
            assemblerErrors_ = std::move(assembly.errorOutput);
            return refuse(ERROR_ASSEMBLY_FAILED);
        }

        if (std::optional<RunEnd> end = settle(readImage(state_, files_, readValues_, *this)))
            return *end;
        if (std::optional<RunEnd> end = settle(writeListing(state_, files_, readValues_, *this)))
            return *end;

        if (continuedPastFailure_) return refuse(ERROR_CONTINUED_PAST_FAILURE);
        console_.printBlankLine();
        console_.printBlankLine();
        console_.printMessageLine({std::string(SUCCESS_MESSAGE)});
        return finishRun();
    }

    // How the run goes on after a conversion step: nothing when the next step follows.
    std::optional<RunEnd> settle(StepOutcome outcome) {
        switch (outcome) {
            case StepOutcome::End:
                return RunEnd::EndedEarly;
            case StepOutcome::Refuse:
                return reportFailure();
            case StepOutcome::Continue:
                break;
        }
        return std::nullopt;
    }

    RunEnd reportFailure() {
        if (endNow()) return RunEnd::EndedEarly;
        distrustFiguresAfterAFailure();
        console_.printBlankLine();
        console_.printBlankLine();
        MessageValues values;
        if (messageShowsListingLength(state_.errorCode)) {
            // Measured now, with the listing still open; a failed measurement keeps the last.
            std::uint64_t length = listingLength_;
            const int failure = files_.length(state_.listingFile, length);
            if (!carryOn(failure, STEP_MEASURE_FOR_MESSAGE)) return RunEnd::EndedEarly;
            if (failure == NO_FAILURE) listingLength_ = length;
            distrustFiguresAfterAFailure();  // this very measurement may have failed
        }
        values.listingLength = listingLength_;
        values.ramCapacity = state_.ramCapacity;
        values.startAddress = state_.startAddress;
        values.imageLength = state_.imageLength;
        values.assemblerPath = platform_.assemblerPath();
        console_.printMessageLine(failureMessageItems(state_.errorCode, values));
        // Why the assembly failed, in the assembler's own words.
        if (state_.errorCode == ERROR_ASSEMBLY_FAILED) {
            for (const std::string& line : assemblerErrorLines(assemblerErrors_))
                console_.printPlainLine(line);
        }
        console_.printBlankLine();
        console_.printBlankLine();
        return finishRun();
    }

    // After a failure the user let pass, the figures of a refusal cannot be trusted either.
    void distrustFiguresAfterAFailure() {
        const std::uint8_t code = state_.errorCode;
        if (continuedPastFailure_ &&
            (code == ERROR_LISTING_TOO_LONG || code == ERROR_START_OUTSIDE_RAM ||
             code == ERROR_END_BEYOND_RAM || code == ERROR_IMAGE_TOO_SHORT))
            state_.errorCode = ERROR_CONTINUED_PAST_FAILURE;
    }

    RunEnd finishRun() {
        if (endNow()) return RunEnd::EndedEarly;
        files_.close(state_.imageFile);
        files_.close(state_.listingFile);
        // Anything else still open is closed too, so both files are complete before the pause.
        files_.closeAll();
        return console_.endOfRunPause() ? RunEnd::AfterPause : RunEnd::EndedEarly;
    }

    Platform& platform_;
    Console console_;
    FileTable files_;
    RunState state_;
    ReadValues readValues_;
    std::uint64_t listingLength_ = 0;
    bool continuedPastFailure_ = false;  // an unhandled-failure dialog was answered Yes
    std::string assemblerErrors_;        // what a failed assembler wrote to its standard error
};

}  // namespace

RunEnd runConversion(Platform& platform, ScreenAllocator allocator) {
    ConversionRun run(platform, std::move(allocator));
    return run.run();
}

}  // namespace quillbrook
