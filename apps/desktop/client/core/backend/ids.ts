// Typed identifiers: plain strings at run time, distinct types at compile time so that an
// organisation id can never be passed where a user id is expected.
declare const brand: unique symbol;
type Branded<T extends string> = string & { readonly [brand]: T };

export type OrgId = Branded<'OrgId'>;
export type UserId = Branded<'UserId'>;
export type GiftId = Branded<'GiftId'>;

export const asOrgId = (value: string): OrgId => value as OrgId;
export const asUserId = (value: string): UserId => value as UserId;
export const asGiftId = (value: string): GiftId => value as GiftId;
