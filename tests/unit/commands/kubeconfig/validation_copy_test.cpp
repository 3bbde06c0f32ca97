#include "commands/kubernetes/kubeconfig/validation_copy.hpp"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "commands/kubernetes/kubeconfig/yaml_form.hpp"

namespace zelk::commands::kubernetes {
namespace {

namespace fs = std::filesystem;

// The user's file after a merge: the cluster's entries, the user's own, and
// a context of the cluster's name kept from the user's file that uses the
// user's own cluster and user, with paths relative to the file's folder.
const std::string kWritten = R"(apiVersion: v1
kind: Config
preferences: {colors: true}
current-context: quorvan:dev
clusters:
- name: quorvan:dev
  cluster: {server: 'https://203.0.113.7:6443', certificate-authority-data: Q0E=}
- name: home
  cluster: {server: 'https://home.example:6443', certificate-authority: ca/home.pem}
contexts:
- name: home
  context: {cluster: home, user: home-user}
- name: quorvan:dev
  context: {cluster: quorvan:dev, user: quorvan:dev, namespace: ml}
- name: kept
  context: {cluster: home, user: token-user}
- name: keyed
  context: {cluster: quorvan:dev, user: key-user}
users:
- name: quorvan:dev
  user: {client-certificate-data: Q0VSVA==, client-key-data: S0VZ}
- name: home-user
  user: {token: home-secret}
- name: token-user
  user: {tokenFile: tok.txt, client-certificate: ../certs/me.crt, client-key: /abs/me.key}
- name: key-user
  user: {client-key: ./keys/../me.key, tokenFile: /abs/tok.txt}
)";

const std::string kTop = "apiVersion: v1\nkind: Config\npreferences: {colors: true}\ncurrent-context: quorvan:dev\n";

TEST(ValidationCopy, HoldsTheContextItsClusterAndItsUserAsKubectlResolvesThem) {
    struct Case {
        const char* context;
        fs::path kubeconfig;
        std::string expected;
    } const cases[] = {
        {"quorvan:dev", "/home/u/.kube/config",
         kTop + "clusters:\n- name: quorvan:dev\n  cluster: {server: 'https://203.0.113.7:6443', "
                "certificate-authority-data: Q0E=}\n"
                "contexts:\n- name: quorvan:dev\n  context: {cluster: quorvan:dev, user: quorvan:dev, namespace: ml}\n"
                "users:\n- name: quorvan:dev\n  user: {client-certificate-data: Q0VSVA==, client-key-data: S0VZ}\n"},
        // Relative paths joined to the kubeconfig's folder and cleaned.
        {"kept", "/home/u/./.kube/config",
         kTop + "clusters:\n- name: home\n  cluster: {server: 'https://home.example:6443', "
                "certificate-authority: /home/u/.kube/ca/home.pem}\n"
                "contexts:\n- name: kept\n  context: {cluster: home, user: token-user}\n"
                "users:\n- name: token-user\n  user: {tokenFile: /home/u/.kube/tok.txt, "
                "client-certificate: /home/u/certs/me.crt, client-key: /abs/me.key}\n"},
        // Each of the four path keys is relative in one case: here the key.
        {"keyed", "/home/u/.kube/config",
         kTop + "clusters:\n- name: quorvan:dev\n  cluster: {server: 'https://203.0.113.7:6443', "
                "certificate-authority-data: Q0E=}\n"
                "contexts:\n- name: keyed\n  context: {cluster: quorvan:dev, user: key-user}\n"
                "users:\n- name: key-user\n  user: {client-key: /home/u/.kube/me.key, tokenFile: /abs/tok.txt}\n"},
        // A kubeconfig named relative to the working folder.
        {"kept", "conf/config",
         kTop + "clusters:\n- name: home\n  cluster: {server: 'https://home.example:6443', certificate-authority: '" +
             (fs::current_path() / "conf/ca/home.pem").string() +
             "'}\n"
             "contexts:\n- name: kept\n  context: {cluster: home, user: token-user}\n"
             "users:\n- name: token-user\n  user: {tokenFile: '" +
             (fs::current_path() / "conf/tok.txt").string() + "', client-certificate: '" +
             (fs::current_path() / "certs/me.crt").lexically_normal().string() + "', client-key: /abs/me.key}\n"},
        // No such context: nothing of any, as kubectl would find none.
        {"gone", "/home/u/.kube/config", kTop},
    };
    for (const auto& c : cases) {
        auto copy = validation_copy(kWritten, c.kubeconfig, c.context);
        ASSERT_TRUE(copy.has_value()) << c.context << ": " << copy.error().message();
        auto read = parse_kubeconfig(*copy);
        ASSERT_TRUE(read.has_value()) << *copy;
        auto expected = parse_kubeconfig(c.expected);
        ASSERT_TRUE(expected.has_value()) << c.expected;
        EXPECT_EQ(*read, *expected) << c.context << " " << c.kubeconfig << ":\n" << *copy;
    }
}

}  // namespace
}  // namespace zelk::commands::kubernetes
