// The hardware summary's pieces: cleaning, digests and the placeholder rule.
#include "identity/summary_pieces.h"

#include "collector/placeholder.h"
#include "identity/md5.h"
#include "probes/disk_serial.h"

namespace vornel {

std::string CleanDiskSerial(const std::string& serial, LeadByteTest isLeadByte) {
  std::string cleaned = CleanDriveSerial(serial);
  NormalizeSerialText(cleaned, isLeadByte);
  return cleaned;
}

std::string TextOrPlaceholder(const std::string& text) { return text.empty() ? std::string(LimitsOfAuthority) : text; }

std::string BiosPiece(const std::string& serial) { return Md5HexText(TextOrPlaceholder(serial)); }

std::string DiskPiece(bool answered, const std::string& serial, LeadByteTest isLeadByte) {
  if (!answered) return LimitsOfAuthority;
  return Md5HexText(TextOrPlaceholder(CleanDiskSerial(serial, isLeadByte)));
}

std::string PlainPiece(const std::string& text) { return TextOrPlaceholder(TrimWhiteSpace(text)); }

std::string FormatSummary(const std::string& format, const SummaryPieces& pieces) {
  // Each "%s" takes the next piece up to its first zero byte, as printf would; the format is
  // the collector's constant and holds exactly six.
  const std::string* const next[] = {&pieces.bios,      &pieces.hdd,          &pieces.mac,
                                     &pieces.partition, &pieces.volumeSerial, &pieces.volumeLabel};
  std::string text;
  std::size_t used = 0;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 's' && used < 6) {
      text += next[used++]->c_str();
      ++i;
    } else {
      text.push_back(format[i]);
    }
  }
  return text;
}

}  // namespace vornel
