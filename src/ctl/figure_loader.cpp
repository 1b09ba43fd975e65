#include "ctl/figure_loader.h"

#include <dlfcn.h>
#include <unistd.h>
#include <climits>
#include <string>

namespace orvex {

namespace {

#ifdef ORVEXQ7CTL_FIGURE_MODULE
// Where the module lies relative to the running program, the same in the build tree and once
// installed. Taken from the kernel, not from argv or the environment.
std::string modulePath() {
    char self[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return {};
    std::string path(self, size_t(length));
    return path.substr(0, path.rfind('/') + 1) + ORVEXQ7CTL_FIGURE_MODULE;
}
#endif

FigureModule load() {
    FigureModule module;
#ifdef ORVEXQ7CTL_FIGURE_MODULE
    const std::string path = modulePath();
    void* handle = path.empty() ? nullptr : ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = ::dlerror();
        module.problem = why ? QString::fromLocal8Bit(why) : QStringLiteral("it was not found");
        return module;
    }
    module.application =
        reinterpret_cast<FigureApplicationEntry>(::dlsym(handle, "orvexq7FigureApplication"));
    module.png = reinterpret_cast<FigurePngEntry>(::dlsym(handle, "orvexq7FigurePng"));
    module.pdf = reinterpret_cast<FigurePdfEntry>(::dlsym(handle, "orvexq7FigurePdf"));
    if (!module.application || !module.png || !module.pdf) {
        module = {};
        module.problem = QStringLiteral("the figure module is not this version's");
    }
#else
    module.problem = QStringLiteral("this build has no figure module");
#endif
    return module;
}

}  // namespace

const FigureModule& figureModule() {
    static const FigureModule module = load();
    return module;
}

}  // namespace orvex
