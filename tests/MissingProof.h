#pragma once
// A case whose proof needs what this machine lacks (root, a program) skips
// it; where every proof must run (ORVANZEV_NO_SKIPS, which the full tier
// sets), the lack fails the case instead.
#include <QtGlobal>
#include <gtest/gtest.h>

#define SKIP_FOR_LACK_OF(what)                               \
    if (qEnvironmentVariableIsSet("ORVANZEV_NO_SKIPS"))      \
        GTEST_FAIL() << "this proof needs " << what;         \
    else                                                     \
        GTEST_SKIP() << "this proof needs " << what
