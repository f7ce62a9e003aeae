/*
 * Table of a colour step's fields, in the order of a sequence file line, each paired with the
 * inclusive range a read value is clamped into.
 */
#include "sequences/LuventoColorSeqData.h"

// Captureless lambdas convert to the Accessor function pointer. Index 9 is the wait
// (kWaitTimeField) and index 10 the fade (kFadeTimeField), so a new field here must also change
// kFieldCount and the order readers expect.
const std::array<std::pair<CLuventoColorSeqData::Accessor, CLuventoColorSeqData::Range>,
                 CLuventoColorSeqData::kFieldCount>
    CLuventoColorSeqData::kFields = {{
        {[](CLuventoColorSeqData* s) { return &s->red; }, {0, 100}},
        {[](CLuventoColorSeqData* s) { return &s->green; }, {0, 100}},
        {[](CLuventoColorSeqData* s) { return &s->blue; }, {0, 100}},
        {[](CLuventoColorSeqData* s) { return &s->white; }, {0, 100}},
        {[](CLuventoColorSeqData* s) { return &s->acv; }, {0, 100}},
        {[](CLuventoColorSeqData* s) { return &s->colorTemperature; }, {2000, 10000}},
        {[](CLuventoColorSeqData* s) { return &s->lightness; }, {0, 100}},
        // Wider than the X and Y data points (150..700): those clamp again when a step is stored.
        {[](CLuventoColorSeqData* s) { return &s->x; }, {100, 1000}},
        {[](CLuventoColorSeqData* s) { return &s->y; }, {100, 1000}},
        {[](CLuventoColorSeqData* s) { return &s->waitTime; }, {1, 86400}},
        {[](CLuventoColorSeqData* s) { return &s->fadeMs; }, {0, kLongestFadeMs}},
    }};
