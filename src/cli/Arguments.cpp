/*
 * Points FValues into the strings of FTexts, which must be complete first.
 */
#include "cli/Arguments.h"

namespace qv {

void TArguments::Index() {
    FValues.clear();
    for (const std::string& text : FTexts) FValues.push_back(text.c_str());
    FValues.push_back(nullptr);
}

}  // namespace qv
