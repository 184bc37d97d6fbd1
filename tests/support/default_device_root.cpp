// Every test program runs in a device root of its own: a test that makes no root of its own (or a
// program run by hand outside ctest) must never start a device in, or write to, the user's root.
#include "tests/support/temp_device_root.h"

#include <cstdlib>
#include <memory>

namespace {

struct DefaultDeviceRoot {
    DefaultDeviceRoot() {
        if (!std::getenv("TALKMESH_DEVICE"))
            root = std::make_unique<test_support::TempDeviceRoot>();
    }
    std::unique_ptr<test_support::TempDeviceRoot> root;
};

const DefaultDeviceRoot default_device_root;

} // namespace
