#pragma once
// Starts tests/e2e/stand_in_platform.py as a child process for C++ tests: give it a
// scenario, read its URL, read back the requests it recorded. A test about
// which requests are made says so with expect_every_route_reached(): a
// declared route that no request reached then fails it when the stand-in ends.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace zelk_test {

class StandInPlatform {
  public:
    explicit StandInPlatform(const nlohmann::json& scenario) : routes_(declared_routes(scenario)) {
        namespace fs = std::filesystem;
        std::string templ = (fs::temp_directory_path() / "zelk-platform-XXXXXX").string();
        if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
        dir_ = templ;
        const auto scenario_file = dir_ / "scenario.json";
        std::ofstream(scenario_file) << scenario.dump();
        port_file_ = dir_ / "port";
        record_file_ = dir_ / "requests.jsonl";

        // ctest sets only ZELK_SOURCE_DIR (this tree); a binary run by hand
        // falls back on the tree it was built from. ZELK_PYTHON, another
        // interpreter than /usr/bin/python3, is for runs by hand: nothing
        // sets it. An empty value counts as unset.
        const char* source = non_empty(std::getenv("ZELK_SOURCE_DIR"));
        const std::string script = fs::path(source ? source : ZELK_TEST_SOURCE_DIR) / "tests/e2e/stand_in_platform.py";
        const char* python_env = non_empty(std::getenv("ZELK_PYTHON"));
        const std::string python = python_env ? python_env : "/usr/bin/python3";
        const std::string scenario_arg = scenario_file.string();
        const std::string port_arg = port_file_.string();
        const std::string record_arg = record_file_.string();
        pid_ = fork();
        if (pid_ < 0) throw std::runtime_error("fork failed");
        if (pid_ == 0) {
            // Gone with the test, even when the test dies; and never holding
            // the test's output open.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            int log = open((dir_ / "server.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (log >= 0) {
                dup2(log, 1);
                dup2(log, 2);
                close(log);
            }
            execl(python.c_str(), python.c_str(), script.c_str(), "--scenario", scenario_arg.c_str(), "--port-file",
                  port_arg.c_str(), "--record-file", record_arg.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        // However long the interpreter takes to start on a busy machine: the
        // wait ends when the server is listening or has ended.
        while (!fs::exists(port_file_)) {
            if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
                pid_ = -1;
                throw std::runtime_error("stand-in platform did not start");
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::ifstream(port_file_) >> port_;
    }

    ~StandInPlatform() {
        // A test that already failed by throwing has said enough.
        if (every_route_must_be_reached_ && std::uncaught_exceptions() == 0) {
            for (const auto& unreached : routes_never_reached()) {
                ADD_FAILURE() << "The stand-in platform was never asked for " << unreached;
            }
        }
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    StandInPlatform(const StandInPlatform&) = delete;
    StandInPlatform& operator=(const StandInPlatform&) = delete;

    int port() const { return port_; }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

    // Every request seen so far, in arrival order: method, target, headers
    // ([[name, value], ...]), body, connection (a number per connection).
    std::vector<nlohmann::json> requests() const {
        std::vector<nlohmann::json> out;
        std::ifstream in(record_file_);
        std::string line;
        while (std::getline(in, line)) {
            if (!line.empty()) out.push_back(nlohmann::json::parse(line));
        }
        return out;
    }

    std::size_t connections() const {
        std::set<int> ids;
        for (const auto& r : requests()) ids.insert(r["connection"].get<int>());
        return ids.size();
    }

    // Every route of the scenario must be requested at least once before the
    // stand-in ends, as a good HTTP mock demands: a request that silently
    // stopped being made fails the test instead of leaving the output alike.
    void expect_every_route_reached() { every_route_must_be_reached_ = true; }

    // The routes no request has reached so far ("GET /v2/x?query=..."),
    // judged by the server's own matching (it records the route that answered).
    std::vector<std::string> routes_never_reached() const {
        std::set<std::size_t> reached;
        for (const auto& r : requests()) {
            const auto route = r.find("route");
            if (route != r.end() && route->is_number_unsigned()) reached.insert(route->get<std::size_t>());
        }
        std::vector<std::string> out;
        for (std::size_t i = 0; i < routes_.size(); ++i) {
            if (reached.count(i)) continue;
            const auto& route = routes_[i];
            std::string text = route.value("method", std::string("GET")) + " " + route.value("path", std::string());
            if (route.contains("query")) text += "?" + route["query"].get<std::string>();
            out.push_back(std::move(text));
        }
        return out;
    }

    std::vector<std::string> targets() const {
        std::vector<std::string> out;
        for (const auto& r : requests()) out.push_back(r["target"].get<std::string>());
        return out;
    }

  private:
    static const char* non_empty(const char* value) { return value && *value ? value : nullptr; }

    // The server takes a lone route where a list of one belongs.
    static nlohmann::json declared_routes(const nlohmann::json& scenario) {
        if (!scenario.is_object() || !scenario.contains("routes")) return nlohmann::json::array();
        const auto& routes = scenario["routes"];
        return routes.is_array() ? routes : nlohmann::json::array({routes});
    }

    nlohmann::json routes_;
    bool every_route_must_be_reached_ = false;

    std::filesystem::path dir_;
    std::filesystem::path port_file_;
    std::filesystem::path record_file_;
    pid_t pid_ = -1;
    int port_ = 0;
};

// A port on 127.0.0.1 where connections are made (the kernel completes
// them) and nothing is ever read or answered: a platform that stopped.
class SilentListener {
  public:
    SilentListener() {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        auto* generic = reinterpret_cast<sockaddr*>(&address);
        if (fd_ < 0 || bind(fd_, generic, length) != 0 || listen(fd_, 64) != 0 ||
            getsockname(fd_, generic, &length) != 0) {
            throw std::runtime_error("silent listener failed");
        }
        port_ = ntohs(address.sin_port);
    }
    ~SilentListener() { close(fd_); }
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;

    std::string authority() const { return "127.0.0.1:" + std::to_string(port_); }

  private:
    int fd_ = -1;
    int port_ = 0;
};

// A route of a scenario: method, path and the responses served in turn.
// (A list of one written in braces may come out as that one object with
// some compilers: it is wrapped again here.)
inline nlohmann::json route(std::string method, std::string path, nlohmann::json responses) {
    if (!responses.is_array()) responses = nlohmann::json::array({std::move(responses)});
    return {{"method", std::move(method)}, {"path", std::move(path)}, {"responses", std::move(responses)}};
}

inline nlohmann::json json_response(nlohmann::json body, int status = 200) {
    return {{"status", status}, {"json", std::move(body)}};
}

}  // namespace zelk_test
