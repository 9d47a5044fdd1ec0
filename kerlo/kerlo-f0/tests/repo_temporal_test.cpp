/*
 * Checks the temporary repository that other tests build on: its commits have fixed authors and
 * dates, it reads no system git configuration, and it leaves neither files nor a changed HOME
 * behind. The repository lives in an inner block, so that the checks after the block see what its
 * destruction undid.
 */
#include "apoyo/repo_temporal.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

using pruebas::RepoTemporal;

TEST(RepoTemporal, HermeticoYFechasFijas) {
  std::filesystem::path base;
  const char* home_previo = std::getenv("HOME");
  // Copied into a string because the pointer from getenv may stop being valid once the environment
  // changes. An unset HOME and an empty one compare equal here.
  const std::string home_antes = home_previo ? home_previo : "";
  {
    RepoTemporal repo;
    base = repo.raiz().parent_path();
    repo.escribir("a/b.txt", "hola\n");
    const std::string c0 = repo.commit("uno\n\n");
    repo.rama("tema");
    repo.escribir("t.txt", "t\n");
    const std::string c1 = repo.commit("dos");
    repo.cambiar("main");
    const std::string m = repo.merge("tema", "une");
    repo.tag("v1", "anotada");

    EXPECT_EQ(c0.size(), 40u);
    EXPECT_EQ(repo.git({"symbolic-ref", "--short", "HEAD"}), "main");
    EXPECT_EQ(repo.git({"log", "-1", "--format=%an <%ae>|%cn <%ce>|%at|%ct", c0}),
              "Ana Prueba <ana@example.com>|Beto Prueba <beto@example.com>|1700000000|1700000000");
    EXPECT_EQ(repo.git({"log", "-1", "--format=%ct", c1}), "1700000100");
    // The clock advances 100 seconds per commit, the merge included. Two parents, c0 first, show a
    // real merge commit although main could have been fast-forwarded to c1.
    EXPECT_EQ(repo.git({"log", "-1", "--format=%ct %P", m}),
              "1700000200 " + c0 + " " + c1);
    // The message is kept verbatim, trailing line feeds included.
    EXPECT_EQ(repo.git({"log", "-1", "--format=[%B]", c0}), "[uno\n\n]");
    EXPECT_EQ(repo.git({"cat-file", "-t", "v1"}), "tag");
    EXPECT_EQ(repo.sha("v1"), m);
    // Only the temporary global configuration is read.
    const std::string origenes = repo.git({"config", "--show-origin", "--list"});
    EXPECT_NE(origenes.find(repo.raiz().parent_path().string()), std::string::npos);
    EXPECT_EQ(origenes.find("file:/etc"), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_directory(repo.fuera()));
  }
  EXPECT_FALSE(std::filesystem::exists(base));
  const char* home_despues = std::getenv("HOME");
  EXPECT_EQ(home_despues ? home_despues : "", home_antes);
}
