// The listing's receiver, installed by the front end.
#include "common/member_facts.h"

namespace {

FactsReceiver facts_receiver = nullptr;

}  // namespace

void set_facts_receiver(FactsReceiver receiver) {
    facts_receiver = receiver;
}

void hand_over_facts(const MemberFacts& facts) {
    if (facts_receiver != nullptr)
        facts_receiver(facts);
}
