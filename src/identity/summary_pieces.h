// The pieces of the hardware summary as texts in, texts out: the cleaning of a disk serial,
// the placeholder rule and the assembly of the six pieces. BuildHardwareSummary gathers the
// inputs; these functions decide the bytes.
#pragma once

#include <string>

#include "text/normalize.h"

namespace vornel {

// A disk serial as the summary digests it: trimmed, each "=" replaced by A3 BD (the disk
// serial's own cleaning, CleanDriveSerial), then normalized.
std::string CleanDiskSerial(const std::string& serial, LeadByteTest isLeadByte);

// The text itself, or LimitsOfAuthority when it is empty.
std::string TextOrPlaceholder(const std::string& text);

// The BIOS piece: the digest of the serial text, or of the placeholder when it is empty.
std::string BiosPiece(const std::string& serial);

// The HDD piece. When no source answered, the placeholder in clear; otherwise the digest of
// the cleaned serial, or of the placeholder when cleaning leaves nothing.
std::string DiskPiece(bool answered, const std::string& serial, LeadByteTest isLeadByte);

// A MAC, PI, VOL or VOLNAME piece: trimmed, the placeholder when then empty.
std::string PlainPiece(const std::string& text);

struct SummaryPieces {
  std::string bios, hdd, mac, partition, volumeSerial, volumeLabel;
};

// The summary format filled with the six pieces in their order, as "%s" fills it.
std::string FormatSummary(const std::string& format, const SummaryPieces& pieces);

}  // namespace vornel
