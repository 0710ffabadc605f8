// The fixed number of each step of the run, shown as "Line: N" when a step fails in a way the
// run does not test. The numbers follow the order of the run, ten apart per step, with room for
// the requests inside a step.
#pragma once

namespace quillbrook {

enum StepNumber : int {
    STEP_ENTER_PROGRAM_FOLDER = 10,
    STEP_CREATE_RUN_STATE = 20,
    STEP_SET_TITLE = 30,
    STEP_CLEAR_SCREEN = 40,
    STEP_BLANK_LINES = 50,
    STEP_ASK_SOURCE = 60,
    STEP_EXISTENCE_TEST = 70,
    STEP_DERIVE_PATHS = 80,
    STEP_ASK_VERSION = 90,
    STEP_CHECK_VERSION = 100,
    STEP_ASK_COMPRESSION = 110,
    STEP_CHECK_COMPRESSION = 120,
    STEP_RUN_ASSEMBLER = 130,
    STEP_CHECK_ASSEMBLY = 135,
    // The image's length, measured once the image is open (the numbers after 140 are taken).
    STEP_MEASURE_IMAGE = 139,
    // Image reader
    STEP_OPEN_IMAGE = 140,
    STEP_OPEN_LISTING = 141,
    STEP_SET_CAPACITY = 142,
    STEP_READ_END_LOW = 143,
    STEP_READ_END_HIGH = 144,
    STEP_READ_START_LOW = 145,
    STEP_READ_START_HIGH = 146,
    STEP_START_CHECK = 147,
    STEP_END_CHECK = 148,
    STEP_POSITION_IMAGE = 149,
    // Listing writer
    STEP_READ_CODE_BYTE = 150,
    STEP_WRITE_POKE_LINE = 151,
    STEP_WRITE_CALL_LINE = 152,
    STEP_MEASURE_LISTING = 153,
    STEP_SUCCESS_REPORT = 160,
    STEP_FINISH_RUN = 170,
    // Failure branch
    STEP_REPORT_FAILURE = 180,
    STEP_MEASURE_FOR_MESSAGE = 181,
};

}  // namespace quillbrook
