// A machine with no installed system, as a library client meets it: the
// catalogue still answers, with the system base alone and nameless, and the
// client tells the empty machine by the system base's empty path.
#include <gtest/gtest.h>

#include "component/catalogue_object.h"
#include "platform/variant.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/object_helpers.h"

namespace zx::objects {
namespace {

using test::BaseAt;
using test::Text;

class EmptyMachineTest : public test::MachineTest {};

TEST_F(EmptyMachineTest, TheCatalogueAnswersWithANamelessSystemBaseWithoutAPath) {
  ComPtr<component::CatalogueObject> catalogue = component::CreateCatalogue();
  ASSERT_TRUE(catalogue);
  SHORT count = 0;
  ASSERT_EQ(catalogue->get_Count(&count), S_OK);
  EXPECT_EQ(count, 1);
  HRESULT status = E_FAIL;
  ComPtr<IEDBase> system = BaseAt(*catalogue, Variant::I2(0), &status);
  ASSERT_EQ(status, S_OK);
  ASSERT_TRUE(system);
  EXPECT_EQ(Text(system.Get(), &IEDBase::get_Name), "");
  EXPECT_EQ(Text(system.Get(), &IEDBase::get_Path), "");  // how a client tells an empty machine
  SHORT directions = -1;
  EXPECT_EQ(system->get_Count(&directions), S_OK);
  EXPECT_EQ(directions, 0);
  EXPECT_FALSE(BaseAt(*catalogue, Variant::I2(1), &status));
  EXPECT_EQ(status, E_INVALIDARG);
}

}  // namespace
}  // namespace zx::objects
