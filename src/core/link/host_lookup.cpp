/*
 * Turns host texts into socket addresses through getaddrinfo, either at once or on a detached
 * thread. One helper does the resolving: the numeric queries call it directly with AI_NUMERICHOST,
 * while the background lookup calls it without that flag and so may block. The thread hands its
 * list over through a mutex-guarded state, which result() copies out.
 */
#include "core/link/host_lookup.h"

#include <netdb.h>

#include <cstring>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

namespace orvex {

namespace {

std::vector<SocketAddress> lookUp(const std::string& host, quint16 port, int flags,
                                  int family = AF_UNSPEC) {
    addrinfo hints{};
    hints.ai_family = family;
    // With no socket type set, getaddrinfo may list the same address once per type.
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = flags | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    std::vector<SocketAddress> addresses;
    if (::getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0) return addresses;
    for (const addrinfo* a = found; a; a = a->ai_next) {
        if (a->ai_addrlen > sizeof(sockaddr_storage)) continue;
        SocketAddress address;
        std::memcpy(&address.storage, a->ai_addr, a->ai_addrlen);
        address.length = a->ai_addrlen;
        address.family = a->ai_family;
        addresses.push_back(address);
    }
    ::freeaddrinfo(found);
    return addresses;
}

}  // namespace

std::vector<SocketAddress> numericAddresses(const QString& host, quint16 port) {
    // c_str() ends at the first null character, so a host holding one would be resolved as its
    // shorter start.
    if (host.isEmpty() || host.contains(QChar(0))) return {};
    return lookUp(host.toStdString(), port, AI_NUMERICHOST);
}

bool isNumericIpv6(const QString& host) {
    if (host.isEmpty() || host.contains(QChar(0))) return false;
    return !lookUp(host.toStdString(), 0, AI_NUMERICHOST, AF_INET6).empty();
}

struct HostLookup::State {
    mutable std::mutex mutex;
    std::optional<std::vector<SocketAddress>> addresses;
};

HostLookup::HostLookup(const QString& host, quint16 port) : state_(std::make_shared<State>()) {
    std::string name = host.contains(QChar(0)) ? std::string() : host.toStdString();
    try {
        // The captured pointer keeps the state alive when the HostLookup goes first.
        std::thread([state = state_, name = std::move(name), port] {
            std::vector<SocketAddress> found;
            if (!name.empty()) found = lookUp(name, port, 0);
            // Locked only after the lookup, so that result() never waits out a slow name server.
            const std::lock_guard<std::mutex> lock(state->mutex);
            state->addresses = std::move(found);
        }).detach();
    } catch (const std::system_error&) {
        // No thread to be had: the name is not found this time, and the link tries again.
        state_->addresses.emplace();
    }
}

std::optional<std::vector<SocketAddress>> HostLookup::result() const {
    const std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->addresses;
}

}  // namespace orvex
