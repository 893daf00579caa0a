// Result codes of the regular-expression engine, their fixed description texts, and the
// diagnostic hook through which the engine reports the text of every failure.
#pragma once

#include <string>

namespace vornel {

// Codes returned by regcompile, regexec and re_nsubexp. 0 and positive values are results.
enum RegexpErrorCode : int {
  REGEXP_OK = 0,
  REGEXP_INVALID_ARGUMENT = -1,
  REGEXP_TOO_BIG = -2,
  REGEXP_OUT_OF_MEMORY = -3,
  REGEXP_UNBALANCED_PARENS = -4,
  REGEXP_INVALID_RANGE = -5,
  REGEXP_UNBALANCED_BRACKETS = -6,
  REGEXP_BAD_QUANTIFIER = -7,
  REGEXP_BAD_ESCAPE = -8,
  // Returned only by RegexecWithStepLimit when its step budget runs out.
  REGEXP_STEP_LIMIT = -9,
  REGEXP_INTERNAL = -99,
};

// The fixed description of a code, for wherever a code is shown as text.
std::string RegexpErrorDescription(int code);

// The diagnostic hook. The engine calls it with the text of each failure just before it
// returns the failure's code. It discards the text unless the calling thread has a sink
// installed (see ScopedRegdiagSink), which only diagnostics and tests do.
void regdiag(const char* text);

// Installs a receiver for the diagnostic texts of the calling thread for the lifetime of the
// object, and restores the previous one afterwards. Other threads are not affected.
class ScopedRegdiagSink {
 public:
  using Receiver = void (*)(void* context, const char* text);
  ScopedRegdiagSink(Receiver receiver, void* context);
  ~ScopedRegdiagSink();
  ScopedRegdiagSink(const ScopedRegdiagSink&) = delete;
  ScopedRegdiagSink& operator=(const ScopedRegdiagSink&) = delete;

 private:
  Receiver m_previousReceiver;
  void* m_previousContext;
};

// Reports text through regdiag and returns code, so failures read as one statement.
inline int RegexpFail(const char* text, int code) {
  regdiag(text);
  return code;
}

}  // namespace vornel
