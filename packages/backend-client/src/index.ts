// Public entry point of the Quorvel backend client.
export { initializeApp, getApp, getApps, deleteApp } from './app/app';
export type { AppOptions, BackendApp } from './app/app';
export { BackendError } from './internal/errors';
export type { ErrorCode } from './internal/errors';

// Documents, queries and live snapshots
export { Firestore, getFirestore, terminate } from './documents/firestore';
export {
  collection,
  doc,
  refEqual,
  CollectionReference,
  DocumentReference,
  Query,
} from './documents/reference';
export type { DocumentData, OrderByDirection, WhereFilterOp } from './documents/reference';
export {
  query,
  queryEqual,
  where,
  orderBy,
  limit,
  startAfter,
  QueryConstraint,
} from './documents/query';
export type { QueryConstraintType } from './documents/query';
export { FieldPath, documentId } from './documents/field-path';
export { Timestamp } from './documents/timestamp';
export {
  FieldValue,
  serverTimestamp,
  increment,
  arrayUnion,
  arrayRemove,
  deleteField,
} from './documents/field-value';
export { DocumentSnapshot, QueryDocumentSnapshot, QuerySnapshot } from './documents/snapshot';
export type { DocumentChange, DocumentChangeType, SnapshotMetadata } from './documents/snapshot';
export { getDoc, getDocs, setDoc, updateDoc, deleteDoc, addDoc } from './documents/operations';
export type {
  SetOptions,
  UpdateData,
  WithFieldValue,
  PartialWithFieldValue,
} from './documents/writes';
export { WriteBatch, writeBatch } from './documents/batch';
export { Transaction, runTransaction } from './documents/transaction';
export type { TransactionOptions } from './documents/transaction';
export { onSnapshot } from './documents/listeners';
export type { Unsubscribe, Observer, SnapshotListenOptions } from './documents/listeners';

// Accounts
export {
  Auth,
  getAuth,
  initializeAuth,
  setPersistence,
  signInWithEmailAndPassword,
  signOut,
  onAuthStateChanged,
  onIdTokenChanged,
  getIdToken,
  getIdTokenResult,
} from './auth/auth';
export type { User, UserCredential, AuthOptions, NextOrObserver } from './auth/auth';
export type { IdTokenResult } from './auth/token';
export {
  browserLocalPersistence,
  browserSessionPersistence,
  inMemoryPersistence,
} from './auth/persistence';
export type { Persistence } from './auth/persistence';

// Callable functions
export { Functions, getFunctions, httpsCallable } from './functions/functions';
export type {
  HttpsCallable,
  HttpsCallableOptions,
  HttpsCallableResult,
} from './functions/functions';

// File storage
export {
  BackendStorage,
  StorageReference,
  getStorage,
  ref,
  uploadBytes,
  getDownloadURL,
} from './storage/storage';
export type { UploadMetadata, UploadResult, FullMetadata } from './storage/storage';
