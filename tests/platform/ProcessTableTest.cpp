// The Flatpak sandbox description a running application carries, read for its ID.
#include "platform/ProcessTable.h"

#include <gtest/gtest.h>

#include <utility>

TEST(FlatpakInfo, TheApplicationIdComesFromItsGroup) {
    // A name line counts only inside the Application group, and blanks around the key and value
    // are dropped. The namespace row shows that the key must match whole, not as a prefix; no
    // match gives an empty string.
    const std::pair<const char*, const char*> cases[] = {
        {"[Application]\nname=org.example.Tool\nruntime=runtime/x\n", "org.example.Tool"},
        {"[Instance]\nname=wrong\n[Application]\n name = org.example.Spaced \n", "org.example.Spaced"},
        {"[Application]\nnamespace=x\n", ""},
        {"[Instance]\nname=org.example.Runtime\n", ""},
        {"", ""},
    };
    for (const auto& [info, id] : cases) EXPECT_EQ(ProcessTable::flatpakAppId(info), id) << info;
}
