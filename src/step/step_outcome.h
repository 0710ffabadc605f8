// How a step of the run ends: the next step follows, the step refused (errorCode is set and the
// failure branch follows), or the program ends now (dialog No, or the end was requested).
#pragma once

namespace quillbrook {

enum class StepOutcome { Continue, Refuse, End };

}  // namespace quillbrook
