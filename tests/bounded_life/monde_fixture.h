// monde_fixture.h: the fixture of the bounded world's tests (the world's own
// and the step's): a fresh block before each test, its count of other values
// checked at the end.
#pragma once

#include "cellules.h"
#include "monde.h"

#include <gtest/gtest.h>

#include <vector>

// A fresh block of the given capacity, the size set to it. Whatever a test
// did, the world's count of other values must agree with a walk at its end.
class Monde : public ::testing::Test {
  protected:
    void SetUp() override
    {
        prepare(20);
    }

    void TearDown() override
    {
        EXPECT_EQ(cellulesAutres, autresComptees(monde)) << "count of other values";
    }

    void prepare(int capacite)
    {
        taille_monde_delimitee = capacite;
        monde = allocationMonde(capacite);
    }

    std::vector<int> monde;
};
