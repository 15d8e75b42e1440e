#pragma once
// Process-wide source of control instance numbers: unique among live controls, starting at 1,
// returned numbers reused most recent first.
namespace wk::qzic::InstancePool {

int Take();
void Give(int number);

} // namespace wk::qzic::InstancePool
