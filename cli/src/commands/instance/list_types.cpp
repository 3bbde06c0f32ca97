/*
 * Carries out instance list-types: fetches the instance types and the spot availability together
 * and can keep a single region. It prints either the records as JSON in the platform's order, or a
 * table sorted by type name and region, short or verbose. Availability records whose type is
 * absent from the type map are left out of both outputs.
 */
#include "commands/instance/list_types.hpp"

#include <cstdio>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "commands/instance/type_rows.hpp"
#include "models/instance_type_model.hpp"
#include "output/json_document.hpp"
#include "output/sort_orders.hpp"
#include "output/table_rows.hpp"
#include "platform_access/account_lists.hpp"
#include "platform_access/configuration.hpp"
#include "support/expected.hpp"

namespace zelk::commands::instance {

namespace {

// Row chooses the table layout and build turns each entry into that row type.
template <class Row, class Build>
void print_table(context::Context& ctx, const std::vector<InstanceTypeAvailability>& entries, Build build) {
    std::vector<Row> rows;
    rows.reserve(entries.size());
    for (const auto& entry : entries) rows.push_back(build(entry));
    output::write_rows(ctx.out, rows);
}

// The instance types (by FID) and the spot availability, both requests in
// flight together; the first failure ends both.
Result<std::pair<platform_access::InstanceTypeMap, std::vector<quorvan::models::AuctionModel>>>
block_on_list_types_fetches(const platform_access::ApiConfiguration& config) {
    return platform_access::fetch_types_and_availability(config);
}

}  // namespace

Result<void> run_instance_list_types(context::Context& ctx, const ListTypes& args) {
    ZELK_TRY_ASSIGN(auto config, ctx.api());

    ctx.out.print("Fetching instance types...\n");
    ZELK_TRY_ASSIGN(auto fetched, block_on_list_types_fetches(config));
    // The bindings refer into fetched, so availability can be filtered in place.
    auto& [types, availability] = fetched;

    if (args.region) retain_availability_in_region(availability, *args.region);
    // The check follows the region filter, so a region with no records gets its own message.
    if (availability.empty()) {
        if (args.region) {
            ctx.out.print("No instance types available in region '{}'\n", *args.region);
        } else {
            ctx.out.print("No instance types available\n");
        }
        return {};
    }

    if (args.json) {
        // The platform's order, unsorted. Each object is made as it is
        // written: the objects copy their type's texts, which every record
        // of the type shows.
        std::vector<const quorvan::models::AuctionModel*> paired;
        paired.reserve(availability.size());
        for (const auto& record : availability) {
            // Building the pointer list first gives the JSON writer its count up front, and it
            // holds only records whose type is present.
            if (types.contains(record.instance_type)) paired.push_back(&record);
        }
        return output::write_json_list_document(ctx.out, std::nullopt, paired.size(), [&](std::size_t i) {
            // The optional is dereferenced without a check because paired holds only records whose
            // type was found.
            return *pair_type_with_availability_json(types, *paired[i]);
        });
    }

    std::vector<InstanceTypeAvailability> entries;
    entries.reserve(availability.size());
    for (const auto& record : availability) {
        // Each entry points into types and availability, both of which live until the table is
        // written.
        if (auto entry = pair_type_with_availability(types, record)) entries.push_back(*entry);
    }
    // A stable sort keeps records with the same name and region in the platform's order.
    output::stable_sort_by(entries, [](const InstanceTypeAvailability& left, const InstanceTypeAvailability& right) {
        return output::instance_type_order({left.type->name, left.record->region},
                                           {right.type->name, right.record->region});
    });

    // Verbose gives the ten-column detail row; otherwise the seven-column row.
    if (args.verbose) {
        print_table<InstanceTypeDetailRow>(ctx, entries, build_availability_detail_row);
    } else {
        print_table<InstanceTypeRow>(ctx, entries, build_availability_row);
    }
    ctx.out.print("\nTotal: {} entries\n", entries.size());
    return {};
}

}  // namespace zelk::commands::instance
