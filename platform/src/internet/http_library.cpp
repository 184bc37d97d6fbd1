// Loads the internet library on the first exchange, from the folder this library was loaded
// from. It stays loaded: its threads may outlive any one request.
#include "http_transfer.h"

#include <dlfcn.h>

namespace platform::internet {
namespace {

NewHttpTransfer load_library() {
    Dl_info self{};
    if (!dladdr(reinterpret_cast<void*>(&new_http_transfer), &self) || !self.dli_fname)
        return nullptr;
    std::string path = self.dli_fname;
    path.erase(path.find_last_of('/') + 1);
    void* library = dlopen((path + kInternetLibrary).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return nullptr;
    return reinterpret_cast<NewHttpTransfer>(dlsym(library, kNewHttpTransfer));
}

} // namespace

std::shared_ptr<HttpTransfer> new_http_transfer(TransferSetup setup) {
    static const NewHttpTransfer make = load_library();
    if (!make)
        return nullptr;
    return std::shared_ptr<HttpTransfer>(make(&setup));
}

} // namespace platform::internet
