// Description texts of the engine's result codes and the diagnostic hook.
#include "text/regexp_errors.h"

#include <cstdio>

namespace vornel {

namespace {

// Keeps the receiver and its context as a pair for each thread: ScopedRegdiagSink swaps the pair,
// regdiag calls through it, and being thread-local it needs no lock. The code descriptions below
// don't depend on it.
struct DiagSink {
  ScopedRegdiagSink::Receiver receiver = nullptr;
  void* context = nullptr;
};

thread_local DiagSink t_diagSink;

}  // namespace

std::string RegexpErrorDescription(int code) {
  switch (code) {
    case REGEXP_OK: return "no errors detected";
    case REGEXP_INVALID_ARGUMENT: return "invalid argument";
    case REGEXP_TOO_BIG: return "regular expression too big";
    case REGEXP_OUT_OF_MEMORY: return "out of memory";
    case REGEXP_UNBALANCED_PARENS: return "parenteses () not balanced";
    case REGEXP_INVALID_RANGE: return "invalid character range";
    case REGEXP_UNBALANCED_BRACKETS: return "brackets [] not balanced";
    case REGEXP_BAD_QUANTIFIER: return "quantifier operator invalid";
    case REGEXP_BAD_ESCAPE: return "invalid escape \\ sequence";
    case REGEXP_INTERNAL: return "internal error!";
    default: break;
  }
  // The longest result takes 33 bytes with its NUL, so it fits. The cast prints negative codes in
  // two's complement: -10 gives 0xfffffff6.
  char text[48];
  std::snprintf(text, sizeof text, "unknown error code (0x%x)!", static_cast<unsigned>(code));
  return text;
}

void regdiag(const char* text) {
  // Only the receiver decides whether a sink is installed; a null context is passed on as it is.
  if (t_diagSink.receiver != nullptr) {
    t_diagSink.receiver(t_diagSink.context, text);
  }
}

// The initializers save the old pair before the body overwrites it. With nested sinks only the
// innermost gets the text.
ScopedRegdiagSink::ScopedRegdiagSink(Receiver receiver, void* context)
    : m_previousReceiver(t_diagSink.receiver), m_previousContext(t_diagSink.context) {
  t_diagSink.receiver = receiver;
  t_diagSink.context = context;
}

// Must run on the constructing thread and in reverse order of construction, or it puts back the
// wrong pair.
ScopedRegdiagSink::~ScopedRegdiagSink() {
  t_diagSink.receiver = m_previousReceiver;
  t_diagSink.context = m_previousContext;
}

}  // namespace vornel
