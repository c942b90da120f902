/*
 * Turns the caller's column list into the storage plan the table writer needs. Columns are
 * numbered by position; each fixed-length column gets a running byte offset and each
 * variable-length one a running index. TypeCode maps the interface's column types to the same
 * codes that FixedLength switches on.
 */
#include "support/jet/JetColumnPlan.h"

#include <stdexcept>

namespace jettest {

namespace {

// Bytes of a fixed-length value; -1 for the variable-length types. A Boolean lives in the
// null mask and takes none.
int FixedLength(std::uint8_t type) {
  // Text, Memo, Binary and OLE fall to the default, so they take a variable index instead of a
  // fixed offset.
  switch (type) {
    case jettype::kBoolean:
      return 0;
    case jettype::kByte:
      return 1;
    case jettype::kInteger:
      return 2;
    case jettype::kLong:
    case jettype::kSingle:
      return 4;
    case jettype::kCurrency:
    case jettype::kDouble:
    case jettype::kDateTime:
      return 8;
    default:
      return -1;
  }
}

}  // namespace

std::uint8_t TypeCode(JetType type) {
  switch (type) {
    case JetType::Boolean:
      return jettype::kBoolean;
    case JetType::Byte:
      return jettype::kByte;
    case JetType::Integer:
      return jettype::kInteger;
    case JetType::Long:
      return jettype::kLong;
    case JetType::Currency:
      return jettype::kCurrency;
    case JetType::Single:
      return jettype::kSingle;
    case JetType::Double:
      return jettype::kDouble;
    case JetType::DateTime:
      return jettype::kDateTime;
    case JetType::Text:
      return jettype::kText;
    case JetType::Memo:
      return jettype::kMemo;
  }
  // Reached only for a value outside the listed enumerators, since every case returns.
  throw std::logic_error("unknown column type");
}

std::vector<JetColumnPlan> PlanColumns(const JetFormatSpec& spec, const std::vector<JetColumnSource>& columns,
                                       bool compressText) {
  // The count is capped at 255, so column numbers, which are also null-mask bits, run from 0 to
  // 254 at most.
  if (columns.empty() || columns.size() > 255) throw std::runtime_error("a table needs 1 to 255 columns");
  std::vector<JetColumnPlan> plans;
  std::uint16_t fixedOffset = 0;
  std::uint16_t varIndex = 0;
  for (const JetColumnSource& source : columns) {
    JetColumnPlan plan;
    plan.name = source.name;
    plan.type = source.type;
    plan.autoNumber = source.autoNumber;
    plan.number = static_cast<std::uint16_t>(plans.size());
    const int fixed = FixedLength(source.type);
    // Offsets follow column order: Long, Text, Double gives the Long offset 0 and the Double
    // offset 4, while the Text takes variable index 0. A Boolean gets an offset but, at length 0,
    // does not advance it.
    if (fixed >= 0) {
      plan.fixed = true;
      plan.length = static_cast<std::uint16_t>(fixed);
      plan.fixedOffset = fixedOffset;
      fixedOffset = static_cast<std::uint16_t>(fixedOffset + fixed);
    } else {
      plan.varIndex = varIndex++;
      if (source.type == jettype::kText || source.type == jettype::kBinary) {
        if (source.size < 1 || source.size > 255)
          throw std::runtime_error("column " + source.name + ": a size of 1 to 255 characters");
        plan.mostUnits = static_cast<std::size_t>(source.size);
        // Jet 3 text and all Binary take one byte per unit and later text takes two, so a Text of
        // size 50 in Jet 4 gets length 100. A Memo keeps length 0.
        const int unitBytes = spec.Jet3() || source.type == jettype::kBinary ? 1 : 2;
        plan.length = static_cast<std::uint16_t>(source.size * unitBytes);
      }
      plan.compressed =
          compressText && !spec.Jet3() && (source.type == jettype::kText || source.type == jettype::kMemo);
    }
    // This check comes after placement, so an auto-number Text column with a bad size reports the
    // size error first.
    if (source.autoNumber && source.type != jettype::kLong)
      throw std::runtime_error("column " + source.name + ": only a Long is numbered by the database");
    plans.push_back(plan);
  }
  return plans;
}

}  // namespace jettest
