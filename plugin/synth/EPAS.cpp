/*
 * Copies one binding's settings into its fields, cutting the name and clearing the parameter when
 * there is no module.
 */
#include "plugin/synth/EPAS.h"

void EPAS_c::fill(int index, const char* newName, int newInfoFlag, int instanceCode, int newPageSelector,
                  Part_c* newModule, int newPara, bool isExcluded, int newAux, OnSet newOnSet)
{
    hostIndex = index;
    name.assign(newName != nullptr ? newName : "");
    if (name.size() > kMaxNameChars)
        name.resize(kMaxNameChars);
    infoFlag = static_cast<std::uint8_t>(newInfoFlag);
    // The remainder keeps the dividend's sign: -1 stays -1.
    instance = instanceCode % kInstanceModulo;
    pageSelector = newPageSelector;
    // Codes from 1000 up turn the select off: 1003 gives instance 3 with no select, while 3 gives
    // instance 3 with it.
    selectOnAutomate = instanceCode < kInstanceModulo;
    module = newModule;
    // Without a module the parameter is forced to -1, so isMapped is false.
    para = newModule != nullptr ? newPara : -1;
    excluded = isExcluded;
    aux = newAux;
    onSet = newOnSet;
}
