/*
 * Looks up column widths and derives positions from them. Positions and the total share sumBefore,
 * so both round alike.
 */
#include "controls/table/Columns.h"

#include "core/OV4Exception.h"

namespace {
const char* const kInvalidIndex = "Invalid index supplied to RZ4Table";
}  // namespace

float Columns::getColumnWidth(unsigned long i) const {
    if (i >= m_widths.size()) throw OV4::OV4Exception(kInvalidIndex);
    return m_widths[i];
}

float Columns::getColumnPosition(unsigned long i) const {
    if (i >= m_widths.size()) throw OV4::OV4Exception(kInvalidIndex);
    return sumBefore(i);
}

float Columns::getTotalWidth() const {
    return sumBefore(m_widths.size());
}

float Columns::sumBefore(unsigned long end) const {
    long sum = 0;
    // The cast drops the fraction at each step: three widths of 33.4 give 33, 66, then 99.
    for (unsigned long i = 0; i < end; ++i) sum = static_cast<long>(static_cast<float>(sum) + m_widths[i]);
    return static_cast<float>(sum);
}
