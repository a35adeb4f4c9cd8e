// The parameter table of one module class: rows (sets: one per instance,
// program or instrument, as the owning module decides) by columns (the
// class's parameters), one shared descriptor per column. A row turns into a
// chunk section and back (see ChunkSection.h for the header).
//
// Section payload, one entry per written parameter in column order:
//   list, text     int32 L (text length + 1 rounded up to 4), then L bytes: text, NUL, zeros
//   float array    int32 n, then n float32
//   string object  int32 c + 1000000, then c int32 (each byte sign-extended)
//   no value       nothing
//   others         int32 value
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/Parameter.h"

class Path_c;

class ParaSet_c {
public:
    static constexpr std::int32_t kStringCountBase = 1000000;

    ParaSet_c(std::int32_t typeId, int sets, int parameters);
    ParaSet_c(const ParaSet_c&) = delete;
    ParaSet_c& operator=(const ParaSet_c&) = delete;
    virtual ~ParaSet_c();

    // Defaults for rows first..end-1 (clamped); nothing while locked.
    virtual void resetSet(int set);
    virtual void resetSets(int first, int end);
    virtual void resetParas(int set, int first, int last, int step);
    virtual void resetAll();
    virtual void setOrder(int order);
    // Copies row 0 into every other row (own buffers, shared descriptors).
    virtual void copyFirstSet();
    virtual bool isCopied() const { return copied; }
    virtual bool isValidSet(int set) const { return valid && set >= 0 && set < setCount; }

    // Forwarders: a set outside the table does nothing (getters give 0 or an
    // empty text); the parameter index is clamped to the columns.
    virtual void setNormalized(int set, int para, float x);
    virtual float getNormalized(int set, int para) const;
    virtual void setValue(int set, int para, int v);
    virtual void setMax(int set, int para, int v);
    virtual void setMin(int set, int para, int v);
    virtual float getFloat(int set, int para) const;
    virtual int getValue(int set, int para) const;
    virtual void setBool(int set, int para, bool b);
    virtual bool isOn(int set, int para) const;
    virtual float getDefaultNormalized(int set, int para) const;
    // Parameter_c::kNameNotFound when the text names no entry (or no set).
    virtual int findName(int set, int para, const char* text) const;
    virtual float getGain(int set, int para) const;
    virtual void setFromText(int set, int para, const char* text);
    virtual void getText(int set, int para, char* buffer, int size) const;
    virtual void setFromString(int set, int para, const std::string& text);
    virtual void valueToStore(int set, int para, std::string& out) const;
    virtual void setFromString2(int set, int para, const std::string& text);
    virtual void valueToString(int set, int para, Path_c& out) const;
    virtual float getStep(int set, int para, int direction) const;
    virtual void getUnit(int set, int para, char* buffer, int length) const;
    virtual void getDisplay(int set, int para, std::string& out) const;
    virtual void getName(int set, int para, char* buffer, int length) const;
    // The row's first parameter; null for a set outside the table.
    virtual Parameter_c* getParas(int set);
    const Parameter_c* getParas(int set) const;
    // The parameter at (set, para) without clamping; null outside the table.
    Parameter_c* getPara(int set, int para);

    // Section of parameters first, first+step, ... last of one row (the set
    // clamped); 0 when first..last is not inside the columns.
    virtual int getChunkSize(int set, int first, int last, int step) const;
    virtual int getChunkSizeAll(int set) const;
    // Writes the section and returns its size (also stored at offset 4); 0,
    // writing nothing, when it would not fit the capacity.
    virtual int writeChunk(void* buffer, int set, int first, int last, int step, int capacity);
    virtual int writeChunkAll(void* buffer, int set, int capacity);
    // Reads a section into one row (the set clamped). size is the section's
    // size, available the bytes readable at data; nothing beyond either is read.
    // Reading stops at the end of the section, at the first entry that runs
    // past it and at a text length below 4; later parameters keep their
    // values. Returns size (nothing is read while locked); 0 when first..last
    // is not inside the columns. The caller has checked tag and order.
    virtual int readChunk(const void* data, int size, int set, int first, int last, int step, int available);
    virtual int readChunkAll(const void* data, int size, int set, int available);
    virtual void setLocked(bool on) { locked = on; }
    virtual void buildRowTable();
    // The string-object entry; both return the words used (reading: -1 when
    // the entry runs past available bytes).
    virtual int writeStringPara(unsigned char* out, const Parameter_c& para) const;
    virtual int readStringPara(const unsigned char* in, int available, Parameter_c& para) const;

    // A buffer holding exactly the section: capacity = getChunkSize, available = size.
    int writeChunk(void* buffer, int set, int first, int last, int step);
    int writeChunkAll(void* buffer, int set);
    int readChunkAll(const void* data, int size, int set) { return readChunkAll(data, size, set, size); }

    bool isLocked() const { return locked; }
    std::int32_t getTypeId() const { return typeId; }
    int getOrder() const { return order; }
    int getParaCount() const { return paraCount; }
    int getSetCount() const { return setCount; }
    // The column's shared descriptor; null outside the columns.
    ParaDesc_c* getDesc(int para);

protected:
    const Parameter_c* cell(int set, int para) const;
    Parameter_c* cell(int set, int para);
    int entrySize(const Parameter_c& p) const;
    int writeEntry(unsigned char* out, const Parameter_c& p) const;
    int readEntry(const unsigned char* in, int availableBytes, Parameter_c& p) const;

    std::vector<Parameter_c> parameters; // setCount x paraCount, row after row
    bool valid = false;
    bool copied = false;
    std::atomic<bool> locked{false};
    std::int32_t typeId = 0;
    std::int32_t paraCount = 1;
    std::int32_t order = -1;
    std::int32_t setCount = 1;
    std::vector<ParaDesc_c> descriptors;
    std::vector<Parameter_c*> rowTable;
};

// A set whose sections carry a complemented order and a scrambled size word.
class ParaSetMCFACT_c : public ParaSet_c {
public:
    using ParaSet_c::ParaSet_c;
    using ParaSet_c::writeChunkAll;

    // Writes plainly, then scrambles size and order; returns the plain size.
    int writeChunkAll(void* buffer, int set, int capacity) override;
};
