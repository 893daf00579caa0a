// One line a source attempt: after the core tries a source of a fact it says which source and
// whether it answered, and goes on with the answer, as in
//   if (NoteSource("SMART identify", IdentifyDriveSmart() != 0)) ...
// The note reaches only a recording layer (platform/source_notes.h); without one it is a test
// of a null pointer.
#pragma once

#include "platform/platform.h"

namespace vornel {

inline bool NoteSource(const char* source, bool answered) {
  if (platform::SourceNotes* notes = platform::Current().notes) notes->Tried(source, answered);
  return answered;
}

}  // namespace vornel
