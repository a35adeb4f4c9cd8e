/*
 * Keeps a module class's parameters in one flat vector of sets times columns, with a table of row
 * pointers into it and one descriptor per column. The constructor sizes both vectors, links row
 * 0's parameters to the descriptors and builds the row table. Rows are then reset to defaults or
 * filled by copying row 0. Each forwarder looks up a cell and passes the call to its Parameter_c,
 * giving 0, null or an empty result when the set lies outside the table.
 */
#include "framework/ParaSet.h"

#include <algorithm>

#include "foundation/Path.h"

// Counts below 1 become 1, so there is always at least one cell: ParaSet_c(tag, 0, 0) yields one
// set of one column.
ParaSet_c::ParaSet_c(std::int32_t typeId, int sets, int paras)
    : typeId(typeId), paraCount(std::max(paras, 1)), setCount(std::max(sets, 1))
{
    parameters.resize(static_cast<std::size_t>(setCount) * static_cast<std::size_t>(paraCount));
    descriptors.resize(static_cast<std::size_t>(paraCount));
    // Only row 0's parameters are linked to the descriptors here; the other rows take theirs from
    // copyFirstSet.
    for (int c = 0; c < paraCount; ++c)
        parameters[static_cast<std::size_t>(c)].setDesc(&descriptors[static_cast<std::size_t>(c)]);
    // rowTable holds raw pointers into parameters, so it is only good while that vector is not
    // resized; entry s points at element s * paraCount.
    buildRowTable();
    // valid gates isValidSet and the reset and chunk calls, so it is set only once the vectors and
    // row table exist.
    valid = true;
}

ParaSet_c::~ParaSet_c()
{
    // Parameters first: they may hold private copies pointing at the descriptors.
    parameters.clear();
}

void ParaSet_c::buildRowTable()
{
    rowTable.resize(static_cast<std::size_t>(setCount));
    for (int s = 0; s < setCount; ++s)
        rowTable[static_cast<std::size_t>(s)] = &parameters[static_cast<std::size_t>(s) * paraCount];
}

const Parameter_c* ParaSet_c::cell(int set, int para) const
{
    if (!isValidSet(set))
        return nullptr;
    // A valid set with an out-of-range column is clamped: para -1 reads column 0, and para
    // paraCount + 5 reads the last column.
    return &rowTable[static_cast<std::size_t>(set)][std::clamp(para, 0, paraCount - 1)];
}

Parameter_c* ParaSet_c::cell(int set, int para)
{
    // Reuses the const lookup, so both overloads share one set check and one clamping rule.
    return const_cast<Parameter_c*>(static_cast<const ParaSet_c*>(this)->cell(set, para));
}

Parameter_c* ParaSet_c::getParas(int set)
{
    return isValidSet(set) ? rowTable[static_cast<std::size_t>(set)] : nullptr;
}

const Parameter_c* ParaSet_c::getParas(int set) const
{
    return isValidSet(set) ? rowTable[static_cast<std::size_t>(set)] : nullptr;
}

Parameter_c* ParaSet_c::getPara(int set, int para)
{
    // Unlike cell, no clamping: a column outside 0..paraCount-1 gives null.
    if (!isValidSet(set) || para < 0 || para >= paraCount)
        return nullptr;
    return &rowTable[static_cast<std::size_t>(set)][para];
}

ParaDesc_c* ParaSet_c::getDesc(int para)
{
    if (para < 0 || para >= paraCount)
        return nullptr;
    return &descriptors[static_cast<std::size_t>(para)];
}

// ---- Rows ----

void ParaSet_c::resetSets(int first, int end)
{
    // Does nothing while locked, before construction has finished, or when end is below 1.
    if (!valid || locked || end < 1)
        return;
    // first is clamped into 0..end-1 and end into first+1..setCount. On a ten-set table,
    // resetSets(5, 3) resets only row 2, and an end past setCount stops at the last row.
    first = std::clamp(first, 0, end - 1);
    end = std::min(std::max(end, first + 1), setCount);
    for (int s = first; s < end; ++s) {
        Parameter_c* row = rowTable[static_cast<std::size_t>(s)];
        for (int c = 0; c < paraCount; ++c)
            row[c].setDefault();
    }
}

void ParaSet_c::resetSet(int set)
{
    resetSets(set, set + 1);
}

void ParaSet_c::resetAll()
{
    resetSets(0, setCount);
}

void ParaSet_c::resetParas(int set, int first, int last, int step)
{
    // A column range outside the columns is rejected, but the set itself is clamped here, not
    // rejected as in resetSets.
    if (!(first >= 0 && first <= last && last < paraCount) || !valid || locked)
        return;
    // A step of 0 or below becomes 1, so the loop always advances.
    step = std::max(step, 1);
    Parameter_c* row = rowTable[static_cast<std::size_t>(std::clamp(set, 0, setCount - 1))];
    // The 64-bit counter keeps c += step from overflowing int when step is large.
    for (std::int64_t c = first; c <= last; c += step)
        row[c].setDefault();
}

void ParaSet_c::setOrder(int newOrder)
{
    order = newOrder;
}

void ParaSet_c::copyFirstSet()
{
    // Starts at row 1 because row 0 is the source; each cell of the other rows is overwritten, so
    // earlier values on those rows are lost.
    for (int s = 1; s < setCount; ++s) {
        Parameter_c* row = rowTable[static_cast<std::size_t>(s)];
        for (int c = 0; c < paraCount; ++c)
            row[c] = parameters[static_cast<std::size_t>(c)];
    }
    // Only records that the copy ran, for isCopied.
    copied = true;
}

// ---- Forwarders ----

void ParaSet_c::setNormalized(int set, int para, float x)
{
    // Like every forwarder below, this goes through cell: a set outside the table makes the call
    // do nothing, and a bad column is clamped.
    if (Parameter_c* p = cell(set, para))
        p->setNormalized(x);
}

float ParaSet_c::getNormalized(int set, int para) const
{
    const Parameter_c* p = cell(set, para);
    return p != nullptr ? p->getNormalized() : 0.0f;
}

void ParaSet_c::setValue(int set, int para, int v)
{
    if (Parameter_c* p = cell(set, para))
        p->setValue(v);
}

void ParaSet_c::setMax(int set, int para, int v)
{
    if (Parameter_c* p = cell(set, para))
        p->setMax(v);
}

void ParaSet_c::setMin(int set, int para, int v)
{
    if (Parameter_c* p = cell(set, para))
        p->setMin(v);
}

float ParaSet_c::getFloat(int set, int para) const
{
    const Parameter_c* p = cell(set, para);
    return p != nullptr ? p->getFloat() : 0.0f;
}

int ParaSet_c::getValue(int set, int para) const
{
    const Parameter_c* p = cell(set, para);
    return p != nullptr ? p->getValue() : 0;
}

void ParaSet_c::setBool(int set, int para, bool b)
{
    if (Parameter_c* p = cell(set, para))
        p->setBool(b);
}

bool ParaSet_c::isOn(int set, int para) const
{
    const Parameter_c* p = cell(set, para);
    return p != nullptr && p->isOn();
}

float ParaSet_c::getDefaultNormalized(int set, int para) const
{
    const Parameter_c* p = cell(set, para);
    return p != nullptr ? p->getDefaultNormalized() : 0.0f;
}

int ParaSet_c::findName(int set, int para, const char* text) const
{
    const Parameter_c* p = cell(set, para);
    return p != nullptr ? p->findName(text) : Parameter_c::kNameNotFound;
}

float ParaSet_c::getGain(int set, int para) const
{
    const Parameter_c* p = cell(set, para);
    return p != nullptr ? p->getGain() : 0.0f;
}

void ParaSet_c::setFromText(int set, int para, const char* text)
{
    if (Parameter_c* p = cell(set, para))
        p->setFromText(text);
}

void ParaSet_c::getText(int set, int para, char* buffer, int size) const
{
    // Without a cell, a caller's buffer is still ended at index 0 so it reads as empty; a null or
    // zero-size buffer is left untouched.
    if (const Parameter_c* p = cell(set, para))
        p->getText(buffer, size);
    else if (buffer != nullptr && size > 0)
        buffer[0] = 0;
}

void ParaSet_c::setFromString(int set, int para, const std::string& text)
{
    if (Parameter_c* p = cell(set, para))
        p->setFromString(text);
}

void ParaSet_c::valueToStore(int set, int para, std::string& out) const
{
    if (const Parameter_c* p = cell(set, para))
        p->valueToStore(out);
    else
        out.clear();
}

void ParaSet_c::setFromString2(int set, int para, const std::string& text)
{
    if (Parameter_c* p = cell(set, para))
        p->setFromString2(text);
}

void ParaSet_c::valueToString(int set, int para, Path_c& out) const
{
    if (const Parameter_c* p = cell(set, para))
        p->valueToString(out);
    else
        out = Path_c();
}

float ParaSet_c::getStep(int set, int para, int direction) const
{
    const Parameter_c* p = cell(set, para);
    return p != nullptr ? p->getStep(direction) : 0.0f;
}

void ParaSet_c::getUnit(int set, int para, char* buffer, int length) const
{
    if (const Parameter_c* p = cell(set, para))
        p->getUnit(buffer, length);
    else if (buffer != nullptr && length > 0)
        buffer[0] = 0;
}

void ParaSet_c::getDisplay(int set, int para, std::string& out) const
{
    if (const Parameter_c* p = cell(set, para))
        p->getDisplay(out);
    else
        out.clear();
}

void ParaSet_c::getName(int set, int para, char* buffer, int length) const
{
    if (const Parameter_c* p = cell(set, para))
        p->getName(buffer, length);
    else if (buffer != nullptr && length > 0)
        buffer[0] = 0;
}
