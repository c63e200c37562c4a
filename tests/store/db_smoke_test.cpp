/*
 * Checks that the current company and a saved project come back unchanged after the store is
 * closed and reopened.
 */
#include "store_fixture.h"

TEST_F(StoreTest, SmokeSaveAndReopen) {
    const Rec c = db->add("company", "", "", {{"name", "Acme"}});
    // A fresh store starts with no current company.
    EXPECT_EQ(db->companyID(), QString());
    db->setCompanyID(c.id);
    const Rec p = db->add("project", "", "", {{"name", "Job"}});
    reopen();
    EXPECT_EQ(db->companyID(), c.id);
    ASSERT_TRUE(db->get(p.id));
    EXPECT_EQ(*db->get(p.id), p);
}
