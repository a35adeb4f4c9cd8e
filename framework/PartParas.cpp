// Part_c: the parameter side of a module (forwarders to its set, change
// handling, links, parameter lists).
#include <algorithm>

#include "foundation/Path.h"
#include "framework/Part.h"

namespace {
void emptyText(char* buffer, int size)
{
    // A null buffer or a size of 0 is left untouched; otherwise the text becomes empty.
    if (buffer != nullptr && size > 0)
        buffer[0] = 0;
}
} // namespace

int Part_c::getChunkSize(int set) const
{
    // 0 when there is no set.
    return paras != nullptr ? paras->getChunkSizeAll(set) : 0;
}

int Part_c::writeChunk(void* buffer, int set, int capacity)
{
    return paras != nullptr ? paras->writeChunkAll(buffer, set, capacity) : 0;
}

int Part_c::writeChunk(void* buffer, int set)
{
    return paras != nullptr ? paras->writeChunkAll(buffer, set) : 0;
}

void Part_c::lockParas(bool on)
{
    if (paras != nullptr)
        paras->setLocked(on);
}

// ---- Forwarders ----

Parameter_c* Part_c::getPara(int set, int para)
{
    // Null when there is no set.
    return paras != nullptr ? paras->getPara(set, para) : nullptr;
}

void Part_c::setNormalized(int set, int para, float x)
{
    if (paras == nullptr)
        return;
    paras->setNormalized(set, para, x);
    // The row is written first, so paraChanged and any links already see the new value.
    paraChanged(set, para);
}

float Part_c::getNormalized(int set, int para) const
{
    return paras != nullptr ? paras->getNormalized(set, para) : 0.0f;
}

void Part_c::setValue(int set, int para, int v)
{
    if (paras == nullptr)
        return;
    paras->setValue(set, para, v);
    paraChanged(set, para);
}

void Part_c::setMax(int set, int para, int v)
{
    // No paraChanged here: range changes neither notify the host nor move links.
    if (paras != nullptr)
        paras->setMax(set, para, v);
}

void Part_c::setMin(int set, int para, int v)
{
    if (paras != nullptr)
        paras->setMin(set, para, v);
}

float Part_c::getFloat(int set, int para) const
{
    return paras != nullptr ? paras->getFloat(set, para) : 0.0f;
}

int Part_c::getValue(int set, int para) const
{
    return paras != nullptr ? paras->getValue(set, para) : 0;
}

bool Part_c::isOn(int set, int para) const
{
    // False when there is no set.
    return paras != nullptr && paras->isOn(set, para);
}

void Part_c::setBool(int set, int para, bool b)
{
    if (paras == nullptr)
        return;
    paras->setBool(set, para, b);
    paraChanged(set, para);
}

float Part_c::getDefaultNormalized(int set, int para) const
{
    return paras != nullptr ? paras->getDefaultNormalized(set, para) : 0.0f;
}

int Part_c::findName(int set, int para, const char* text) const
{
    return paras != nullptr ? paras->findName(set, para, text) : Parameter_c::kNameNotFound;
}

float Part_c::getGain(int set, int para) const
{
    return paras != nullptr ? paras->getGain(set, para) : 0.0f;
}

void Part_c::setFromText(int set, int para, const char* text)
{
    if (paras == nullptr)
        return;
    paras->setFromText(set, para, text);
    paraChanged(set, para);
}

void Part_c::setFromString(int set, int para, const std::string& text)
{
    if (paras == nullptr)
        return;
    paras->setFromString(set, para, text);
    paraChanged(set, para);
}

void Part_c::setFromString2(int set, int para, const std::string& text)
{
    if (paras == nullptr)
        return;
    paras->setFromString2(set, para, text);
    paraChanged(set, para);
}

void Part_c::getText(int set, int para, char* buffer, int size) const
{
    if (paras != nullptr)
        paras->getText(set, para, buffer, size);
    else
        emptyText(buffer, size);
}

void Part_c::valueToStore(int set, int para, std::string& out) const
{
    if (paras != nullptr)
        paras->valueToStore(set, para, out);
    else
        out.clear();
}

void Part_c::valueToString(int set, int para, Path_c& out) const
{
    if (paras != nullptr)
        paras->valueToString(set, para, out);
    else
        out = Path_c();
}

void Part_c::getUnit(int set, int para, char* buffer, int length) const
{
    if (paras != nullptr)
        paras->getUnit(set, para, buffer, length);
    else
        emptyText(buffer, length);
}

void Part_c::getDisplay(int set, int para, std::string& out) const
{
    if (paras != nullptr)
        paras->getDisplay(set, para, out);
    else
        out.clear();
}

void Part_c::getName(int set, int para, char* buffer, int length) const
{
    if (paras != nullptr)
        paras->getName(set, para, buffer, length);
    else
        emptyText(buffer, length);
}

float Part_c::getStep(int set, int para, int direction) const
{
    return paras != nullptr ? paras->getStep(set, para, direction) : 0.0f;
}

void Part_c::copyNormalizedTo(int set, int filterPara, int srcPara, Part_c* target, int targetPara)
{
    // filterPara -1 lets any source through; otherwise only a matching srcPara is copied, and the
    // target's setNormalized then runs its own paraChanged and links.
    if (target == nullptr || (filterPara != -1 && filterPara != srcPara))
        return;
    target->setNormalized(set, targetPara, getNormalized(set, srcPara));
}

// ---- Changes and links ----

bool Part_c::paraChanged(int set, int para)
{
    // A whole-row change refreshes the children even when this module is not ready or has no host.
    if (para == -1)
        refreshParas(set);
    if (!ready)
        return false;
    // Without a host the change counts as handled, but no link is applied.
    if (synth == nullptr)
        return true;
    synth->notifyParaChange(kUpdateParaChanged, set, this, para);
    // Every link whose source or target is para is applied; the default links (-1, -1) never
    // match.
    if (para >= 0) {
        for (const ParaLink& link : links)
            if (link.source == para || link.target == para)
                applyLink(set, para, link.source, link.target, link.inverted);
    }
    return true;
}

float Part_c::linkNormalized(int set, int para, bool inverted) const
{
    // paras must not be null here; applyLink checks it before calling.
    const float n = paras->getNormalized(set, para);
    return inverted ? 1.0f - n : n;
}

void Part_c::applyLink(int set, int changed, int source, int target, bool inverted)
{
    // Does nothing without a set, without the row, or for a negative changed or target index.
    if (paras == nullptr || changed < 0 || target < 0 || paras->getParas(set) == nullptr)
        return;
    const Parameter_c* t = paras->getPara(set, target);
    // While the target sits at or below its minimum, the link moves neither parameter.
    if (t == nullptr || t->getValue() <= t->getMin())
        return;
    int moved = -1;
    if (changed == source) {
        // The target never falls to its minimum through the link.
        const float h = 1.0f / static_cast<float>(std::int64_t{t->getMax()} - t->getMin() + 1);
        // The write goes through the set, not setNormalized, so the moved parameter does not
        // re-enter paraChanged and its links.
        paras->setNormalized(set, target, (1.0f - h) * linkNormalized(set, source, inverted) + h);
        moved = target;
    } else if (changed == target && source >= 0) {
        // The reverse direction copies the value without the h offset.
        paras->setNormalized(set, source, linkNormalized(set, target, inverted));
        moved = source;
    }
    // The host hears of the moved parameter the same way paraChanged tells it, but no further
    // links follow.
    if (moved >= 0 && synth != nullptr) {
        synth->redrawModulePara(this, set, moved);
        synth->notifyParaChange(kUpdateParaChanged, set, this, moved);
    }
}

void Part_c::setLink(int n, int source, int target)
{
    // An out-of-range n replaces link 0 or link 3.
    links[std::clamp(n, 0, kLinkCount - 1)] = ParaLink{source, target, false};
}

void Part_c::setLinkInverted(int n, int source, int target)
{
    links[std::clamp(n, 0, kLinkCount - 1)] = ParaLink{source, target, true};
}

const ParaLink& Part_c::getLink(int n) const
{
    return links[std::clamp(n, 0, kLinkCount - 1)];
}

// ---- Parameter lists ----

void Part_c::copyParaPairs(int set, bool toNext)
{
    // Each setValue runs paraChanged, so the host and the links see every copied value; toNext
    // copies i into i + 1, otherwise i + 1 into i.
    for (int i : paraList) {
        if (i < 0)
            break;
        if (toNext)
            setValue(set, i + 1, getValue(set, i));
        else
            setValue(set, i, getValue(set, i + 1));
    }
}

void Part_c::saveParaList(int set, bool ofNext)
{
    savedValues.clear();
    for (int i : paraList) {
        if (i < 0)
            break;
        // Values are stored in list order, read from i + 1 when ofNext is set.
        savedValues.push_back(getValue(set, ofNext ? i + 1 : i));
    }
}

void Part_c::restoreParaList(int set, bool toNext)
{
    // With nothing saved, the row is left as it is.
    if (savedValues.empty())
        return;
    // Stops at the shorter of the list and the saved values, or at the terminator; ofNext and
    // toNext are independent, so values saved from i + 1 can go back to i.
    for (std::size_t k = 0; k < paraList.size() && k < savedValues.size(); ++k) {
        const int i = paraList[k];
        if (i < 0)
            break;
        setValue(set, toNext ? i + 1 : i, savedValues[k]);
    }
}
