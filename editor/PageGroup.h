// PageGroup_c: one page group of the editor, 24 integers: the selector slot
// (the parameter whose value picks the page), the container sub-frame id,
// and the page sub-frame id for each selector value 0, 1, 2, ... (0: no
// page), ended by the first negative entry. All -1 while unset.
#pragma once

#include <array>

class PageGroup_c {
public:
    static constexpr int kSize = 24;
    static constexpr int kSelector = 0;
    static constexpr int kContainer = 1;
    static constexpr int kFirstPage = 2;
    static constexpr int kMaxPages = kSize - kFirstPage;
    using Values = std::array<int, kSize>;

    PageGroup_c() { clear(); }

    void clear() { values.fill(-1); }
    // Takes the 24 values while the group is unset (a group is set once); true when taken.
    bool set(const Values& newValues)
    {
        if (values[kSelector] != -1)
            return false;
        values = newValues;
        return true;
    }
    int getSelector() const { return values[kSelector]; }
    int getContainer() const { return values[kContainer]; }
    // kMaxPages entries; the list ends at the first negative one.
    const int* getPages() const { return values.data() + kFirstPage; }
    // Entries before the first negative one.
    int getPageCount() const
    {
        int n = 0;
        while (n < kMaxPages && values[kFirstPage + n] >= 0)
            ++n;
        return n;
    }
    const Values& getValues() const { return values; }

private:
    Values values;
};
